/*
 * Keeps at most one settings page view model and stands in for its refresh. Each refresh the page
 * starts becomes a PendingRefresh that is queued in order and suspended on its gate until
 * completeRefresh resumes the oldest one with a result. The page's back and link actions only
 * count or record, then emit recorded. store and the stored readers use the same user defaults the
 * page is given, so a test can change or check settings beneath it.
 */
#include "tests/ui/harness/SettingsHarness.h"

#include "tests/support/Gate.h"

#include <QVariantMap>

namespace tarnwell::testing {

// One refresh waiting for the test: the gate it waits at and the result it then returns.
struct SettingsHarness::PendingRefresh {
    Gate gate;
    // Written before the gate opens, so the resumed refresh returns it.
    bool succeeded = false;
};

SettingsHarness::SettingsHarness(QObject* parent)
    : QObject(parent), defaults_(directory_.filePath(QStringLiteral("settings.ini"))) {}

SettingsHarness::~SettingsHarness() {
    while (!pendingRefreshes_.empty())
        completeRefresh(false);
}

QUrl SettingsHarness::privacyGuideURL() const {
    return QUrl(QStringLiteral("https://tarnwell.test/privacy#privacy-settings"));
}

void SettingsHarness::open() {
    // Dropping the old page first keeps at most one page alive.
    close();
    // The page is a child of this harness, so a page still open is deleted with it.
    viewModel_ = new SettingsPageViewModel({.sensitiveCategories = categories,
                                            .refreshChoices = [this] { return refreshChoices(); },
                                            .defaults = defaults_,
                                            .onBack =
                                                [this] {
                                                    ++backCount_;
                                                    emit recorded();
                                                },
                                            .openLink =
                                                [this](const QUrl& url) {
                                                    openedLinks_ << url.toString();
                                                    emit recorded();
                                                },
                                            .privacyGuideURL = privacyGuideURL()},
                                           this);
    // Announced before refreshOnAppearance runs, so listeners see the new page before its refresh
    // begins.
    emit viewModelChanged();
    viewModel_->refreshOnAppearance();
}

void SettingsHarness::close() {
    if (!viewModel_)
        return;
    delete viewModel_;
    viewModel_ = nullptr;
    emit viewModelChanged();
}

QCoro::Task<bool> SettingsHarness::refreshChoices() {
    // Shared so the entry outlives its removal from the queue, because the coroutine keeps its own
    // reference while it is suspended.
    auto pending = std::make_shared<PendingRefresh>();
    pendingRefreshes_.push_back(pending);
    emit pendingRefreshCountChanged();
    co_await pending->gate.passed();
    co_return pending->succeeded;
}

void SettingsHarness::completeRefresh(bool succeeded) {
    if (pendingRefreshes_.empty())
        return;
    // Removed and counted down before the gate opens, so the refresh is no longer pending by the
    // time it resumes.
    const std::shared_ptr<PendingRefresh> pending = pendingRefreshes_.front();
    pendingRefreshes_.pop_front();
    emit pendingRefreshCountChanged();
    pending->succeeded = succeeded;
    pending->gate.open();
}

void SettingsHarness::store(const QString& key, const QVariant& value) {
    // Only exact Bool and QString types are stored; anything else removes the key, so a JavaScript
    // number such as 1, which does not arrive as a Bool, deletes it.
    if (value.typeId() == QMetaType::Bool)
        defaults_.setBool(key, value.toBool());
    else if (value.typeId() == QMetaType::QString)
        defaults_.setString(key, value.toString());
    else
        defaults_.remove(key);
}

QVariant SettingsHarness::storedBool(const QString& key) const {
    const std::optional<bool> stored = defaults_.boolValue(key);
    // An invalid QVariant reaches QML as undefined.
    return stored ? QVariant(*stored) : QVariant();
}

QVariant SettingsHarness::storedString(const QString& key) const {
    const std::optional<QString> stored = defaults_.string(key);
    return stored ? QVariant(*stored) : QVariant();
}

QVariantList SettingsHarness::categoryMaps() const {
    QVariantList maps;
    for (const ApprovedList::SensitiveCategory& category : categories)
        maps.append(QVariantMap{{QStringLiteral("slug"), category.slug}, {QStringLiteral("name"), category.name}});
    return maps;
}

void SettingsHarness::setCategoryMaps(const QVariantList& maps) {
    categories.clear();
    for (const QVariant& map : maps) {
        // An entry that is not a map yields an empty map, so its slug and name become empty
        // strings.
        const QVariantMap category = map.toMap();
        categories.append({category.value(QStringLiteral("slug")).toString(),
                           category.value(QStringLiteral("name")).toString()});
    }
    // Emitted even when the list is unchanged.
    emit categoriesChanged();
}

} // namespace tarnwell::testing
