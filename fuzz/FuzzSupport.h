#pragma once

// What the fuzz targets share: the Qt application object that timers, posted work and file reading want, a
// scratch folder, a check that stops the run with the failing input, and a reader that turns the fuzzer's bytes into
// small structured values.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarnwell::fuzz {

// Qt's core application, made once per process and never destroyed (the fuzzer ends the process itself). Qt's own
// warnings about hostile input are dropped: thousands of them per second would bury the fuzzer's report.
inline void ensureApplication() {
    static QCoreApplication* application = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtFatalMsg)
                std::fprintf(stderr, "qFatal: %s\n", qUtf8Printable(message));
        });
        static int argc = 1;
        static char name[] = "tarnwell-fuzz";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)application;
}

// A folder of this process's own, removed when the process ends normally. In memory where the system has such a
// folder: on ext4 every file rewritten in place is flushed to the disk when it is closed, which costs milliseconds a
// run.
inline const QString& scratchDirectory() {
    static const QString parent =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir directory(parent + QStringLiteral("/tarnwell-fuzz-XXXXXX"));
    static const QString path = directory.path();
    return path;
}

// A broken invariant: abort, so that libFuzzer reports it as a crash and keeps the input.
[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::tarnwell::fuzz::fail(#condition, __FILE__, __LINE__);                                                    \
    } while (false)

#define FUZZ_FAIL(what) ::tarnwell::fuzz::fail(what, __FILE__, __LINE__)

// Reads the fuzzer's bytes front to back. Past the end every read yields zeros or nothing, so any input decodes.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return position_ >= size_; }

    std::uint8_t byte() { return atEnd() ? 0 : data_[position_++]; }

    // Little-endian, zero-padded when the bytes run out.
    template <typename T>
    T integer() {
        T value{};
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::uint8_t& b : bytes)
            b = byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Up to `count` bytes, fewer at the end.
    QByteArray bytes(std::size_t count) {
        const std::size_t taken = std::min(count, size_ - std::min(position_, size_));
        QByteArray result(reinterpret_cast<const char*>(data_ + position_), qsizetype(taken));
        position_ += taken;
        return result;
    }

    // A length byte, then that many bytes.
    QByteArray shortBytes() { return bytes(byte()); }

    QByteArray rest() { return bytes(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace tarnwell::fuzz
