.pragma library

// Whether `color` is `tint` laid at `opacity`, to within the precision of an 8-bit alpha.
function isTintAt(color, tint, opacity) {
    return Qt.colorEqual(Qt.rgba(color.r, color.g, color.b, 1), tint) && Math.abs(color.a - opacity) < 0.01;
}
