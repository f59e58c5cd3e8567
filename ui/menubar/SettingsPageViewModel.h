#pragma once

#include "sync/approvedlist/ApprovedList.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QSet>

#include <functional>
#include <optional>

namespace tarnwell {

class UserDefaults;

// The settings page: the two privacy switches, their enable rules and their writes. The popover makes it each time
// the page is shown and drops it when the page goes, so the refresh that enables the category switches runs at
// every opening. The switches follow the user defaults, so a reply that supplies a setting shows at once. Main
// thread only.
class SettingsPageViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popover")
    // The share switch: the stored "ShareUnlistedTime", absent read as false.
    Q_PROPERTY(bool shareUnlistedTime READ shareUnlistedTime NOTIFY shareUnlistedTimeChanged)
    // True while the service has not supplied "ShareUnlistedTime".
    Q_PROPERTY(bool isShareSwitchDisabled READ isShareSwitchDisabled NOTIFY shareUnlistedTimeChanged)
    // True once this opening's summary refresh succeeded.
    Q_PROPERTY(bool sensitiveOptInsAreCurrent READ sensitiveOptInsAreCurrent NOTIFY sensitiveOptInsAreCurrentChanged)
    // One row per selectable category, in list order: {"slug", "name", "isOn", "isDisabled"}.
    Q_PROPERTY(QVariantList sensitiveCategoryRows READ sensitiveCategoryRows NOTIFY sensitiveCategoryRowsChanged)

public:
    struct Dependencies {
        // The selectable categories of the list held when the page was built.
        QList<ApprovedList::SensitiveCategory> sensitiveCategories;
        // Refreshes the summary (and through it both settings); true when its reply was applied.
        std::function<QCoro::Task<bool>()> refreshChoices;
        UserDefaults& defaults;
        // Closes the page.
        std::function<void()> onBack;
        // Opens a page of the service and puts the window away.
        std::function<void(const QUrl&)> openLink;
        QUrl privacyGuideURL;
    };

    explicit SettingsPageViewModel(Dependencies dependencies, QObject* parent = nullptr);

    bool shareUnlistedTime() const;
    bool isShareSwitchDisabled() const;
    bool sensitiveOptInsAreCurrent() const { return sensitiveOptInsAreCurrent_; }
    // Rebuilt at each read; the categories themselves never change for one page.
    QVariantList sensitiveCategoryRows() const;

    // Starts this opening's refresh; its result enables the category switches. A result arriving after the page
    // went changes nothing.
    void refreshOnAppearance();

    // Stores the choice and marks it pending, so the next upload carries it to the service.
    Q_INVOKABLE void setShareUnlistedTime(bool value);
    // Whether the stored opt-ins hold the slug (exact, case-sensitive); false while none are stored.
    Q_INVOKABLE bool isOptedIn(const QString& slug) const;
    // Adds or removes the slug in the stored opt-ins and marks them pending.
    Q_INVOKABLE void setOptIn(const QString& slug, bool value);
    // "Learn more": opens the service's privacy guide.
    Q_INVOKABLE void openPrivacyGuide();
    // The back button: closes the page, which may drop this model.
    Q_INVOKABLE void back();

signals:
    void shareUnlistedTimeChanged();
    void sensitiveOptInsAreCurrentChanged();
    void sensitiveCategoryRowsChanged();

private:
    // Follows a write to the user defaults; only the two privacy values matter here.
    void followStoredSetting(const QString& key);
    void applyRefreshResult(bool succeeded);
    bool areCategorySwitchesDisabled() const;

    QList<ApprovedList::SensitiveCategory> sensitiveCategories_;
    std::function<QCoro::Task<bool>()> refreshChoices_;
    UserDefaults& defaults_;
    std::function<void()> onBack_;
    std::function<void(const QUrl&)> openLink_;
    QUrl privacyGuideURL_;
    // The stored values as last seen, so that a write that changes nothing announces nothing.
    std::optional<bool> storedShareUnlistedTime_;
    std::optional<QSet<QString>> storedSensitiveOptIns_;
    bool sensitiveOptInsAreCurrent_ = false;
};

} // namespace tarnwell
