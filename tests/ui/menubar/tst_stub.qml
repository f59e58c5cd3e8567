import QtQuick
import QtTest

TestCase {
    name: "Stub"
}
