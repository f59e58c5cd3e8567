pragma Singleton
import QtQuick

// Whether the keyboard brought the focus to a control, told by the reason the control got it.
QtObject {
    // How the item got its focus: a control's or a text field's `focusReason`; undefined for none or another item.
    function focusReasonOf(item) {
        return item ? item.focusReason : undefined;
    }

    function isKeyboardReason(reason) {
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason || reason === Qt.ShortcutFocusReason;
    }

    // The reason to give a control that takes the focus in place of one that got it for `reason` (a page appeared or
    // was rebuilt): a focus the keyboard brought stays the keyboard's, so its ring shows; any other shows none.
    function reasonFollowing(reason) {
        return isKeyboardReason(reason) ? Qt.TabFocusReason : Qt.OtherFocusReason;
    }
}
