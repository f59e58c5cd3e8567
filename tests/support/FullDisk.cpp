#include "tests/support/FullDisk.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Enough for the files a test puts there first, yet filled in an instant.
constexpr char mountOptions[] = "size=256k,mode=0700";

} // namespace

FullDisk::FullDisk() {
    isMounted_ = folder_.isValid() &&
                 ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, mountOptions) == 0;
}

FullDisk::~FullDisk() {
    if (isMounted_)
        ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

bool FullDisk::fill() {
    const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    ssize_t written = 0;
    do
        written = ::write(fd, block.constData(), size_t(block.size()));
    while (written > 0);
    // Byte by byte at the end, so that not even a part of a block is left.
    const char byte = 'x';
    while (::write(fd, &byte, 1) == 1) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}
