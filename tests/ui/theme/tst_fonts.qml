import QtQuick
import QtTest
import Tarnwell.Theme

TestCase {
    name: "Fonts"

    function test_weightSelectsFace_data() {
        return [
            { tag: "poppins regular", family: "poppins", weight: Font.Normal, face: "Poppins-Regular" },
            { tag: "poppins light", family: "poppins", weight: Font.Light, face: "Poppins-Regular" },
            { tag: "poppins medium", family: "poppins", weight: Font.Medium, face: "Poppins-Medium" },
            { tag: "poppins semibold", family: "poppins", weight: Font.DemiBold, face: "Poppins-SemiBold" },
            { tag: "poppins bold", family: "poppins", weight: Font.Bold, face: "Poppins-Bold" },
            { tag: "poppins heavy", family: "poppins", weight: Font.ExtraBold, face: "Poppins-ExtraBold" },
            { tag: "poppins black", family: "poppins", weight: Font.Black, face: "Poppins-Regular" },
            { tag: "poppins thin", family: "poppins", weight: Font.Thin, face: "Poppins-Regular" },
            { tag: "poppins ultra-light", family: "poppins", weight: Font.ExtraLight, face: "Poppins-Regular" },
            { tag: "inter regular", family: "inter", weight: Font.Normal, face: "Inter-Regular" },
            { tag: "inter light", family: "inter", weight: Font.Light, face: "Inter-Light" },
            { tag: "inter medium", family: "inter", weight: Font.Medium, face: "Inter-Medium" },
            { tag: "inter semibold", family: "inter", weight: Font.DemiBold, face: "Inter-SemiBold" },
            { tag: "inter bold", family: "inter", weight: Font.Bold, face: "Inter-Regular" },
            { tag: "inter heavy", family: "inter", weight: Font.ExtraBold, face: "Inter-Regular" },
            { tag: "inter black", family: "inter", weight: Font.Black, face: "Inter-Regular" },
            { tag: "inter thin", family: "inter", weight: Font.Thin, face: "Inter-Regular" },
            { tag: "inter ultra-light", family: "inter", weight: Font.ExtraLight, face: "Inter-Regular" }
        ];
    }

    function test_weightSelectsFace(data) {
        compare(data.family === "poppins" ? ThemeFont.poppinsFace(data.weight) : ThemeFont.interFace(data.weight),
                data.face);
        // The font is the selected face itself: the face's family and style, not the family with a weight on top.
        const font = data.family === "poppins" ? ThemeFont.poppins(12, data.weight) : ThemeFont.inter(12, data.weight);
        const regular = data.family === "poppins" ? ThemeFont.poppins(12, Font.Normal) : ThemeFont.inter(12, Font.Normal);
        compare(font.family !== regular.family || font.styleName !== regular.styleName, !data.face.endsWith("-Regular"));
    }

    function test_fractionalSizesStayFractional() {
        const small = ThemeFont.inter(9.5, Font.Medium);
        const larger = ThemeFont.inter(10, Font.Medium);
        fuzzyCompare(small.pointSize / larger.pointSize, 0.95, 1e-9);
    }
}
