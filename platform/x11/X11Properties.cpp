#include "platform/x11/X11Properties.h"

#include <QList>

#include <cstring>

namespace tarnwell::X11Properties {
namespace {

template <typename T>
T firstValue(const QByteArray& value) {
    T first{};
    if (value.size() >= qsizetype(sizeof(T)))
        std::memcpy(&first, value.constData(), sizeof(T));
    return first;
}

} // namespace

QByteArray replyValue(const xcb_get_property_reply_t& reply, xcb_atom_t type) {
    if (reply.type != type)
        return {};
    // xcb reads 4 * `length` bytes after the fixed part and hands over the value's own count unchecked; its length
    // helper also multiplies in 32 bits into an int, which a large count wraps or turns negative. A reply whose count
    // reaches past its own end is refused.
    const quint64 valueBytes = quint64(reply.value_len) * (reply.format / 8);
    if (valueBytes > quint64(reply.length) * 4)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(&reply)), qsizetype(valueBytes));
}

std::vector<xcb_window_t> windows(const QByteArray& value) {
    std::vector<xcb_window_t> list(std::size_t(value.size()) / sizeof(xcb_window_t));
    if (!list.empty())
        std::memcpy(list.data(), value.constData(), list.size() * sizeof(xcb_window_t));
    return list;
}

xcb_window_t firstWindow(const QByteArray& value) {
    return firstValue<xcb_window_t>(value);
}

quint32 firstCardinal(const QByteArray& value) {
    return firstValue<quint32>(value);
}

WmClass wmClass(const QByteArray& value) {
    const QList<QByteArray> parts = value.split('\0');
    return {QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1))};
}

QString utf8String(const QByteArray& value) {
    return QString::fromUtf8(value);
}

QByteArray hostLabel(const QByteArray& hostName) {
    // Qt 6's left() of a negative count is empty, not the whole name: a name without a dot is all label.
    const qsizetype dot = hostName.indexOf('.');
    return (dot < 0 ? hostName : hostName.first(dot)).toLower();
}

bool isLocalMachine(const QByteArray& clientMachine, const QByteArray& localHostLabel) {
    QByteArray machine = clientMachine;
    while (machine.endsWith('\0'))
        machine.chop(1);
    return machine.isEmpty() || hostLabel(machine) == localHostLabel;
}

} // namespace tarnwell::X11Properties
