#pragma once

#include <QFont>
#include <QString>

namespace tarnwell {

// The application's own font faces, registered at start-up from files named after the PostScript names of their
// faces, and looked up by those names.
class FontRegistry {
public:
    // The fonts folder beside the information dictionary: <application>/../share/<application id>/fonts.
    static QString bundledFontsDirectory();
    // Registers every font file of the folder with the application; false when the folder holds none or a file
    // cannot be registered (each failure is logged).
    static bool registerFonts(const QString& directory);
    // The registered face with this PostScript name at a size in layout units, which are logical pixels; the size
    // becomes a point size, so a fractional size stays fractional. A face that was never registered falls back as
    // the font system falls back for an unknown family.
    static QFont font(const QString& postScriptName, qreal size);
    // Gives the font a size in logical pixels, as the font system lays it out.
    static void setSize(QFont& font, qreal size);
};

} // namespace tarnwell
