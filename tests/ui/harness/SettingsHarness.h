#pragma once

#include "sync/approvedlist/ApprovedList.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/menubar/SettingsPageViewModel.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <memory>

namespace tarnwell::testing {

// The settings page's model as the popover makes it, over user defaults in a temporary folder: open() builds the
// page and starts its refresh, which waits until the test completes it; close() drops the page. The page's back and
// link actions are only recorded. Used by the view-model tests and, as a QML type, by the Quick tests. Main thread.
class SettingsHarness : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The categories the next open() lists, as [{"slug", "name"}].
    Q_PROPERTY(QVariantList categories READ categoryMaps WRITE setCategoryMaps NOTIFY categoriesChanged)
    // The page made by the last open(); null before it and after close().
    Q_PROPERTY(tarnwell::SettingsPageViewModel* viewModel READ viewModel NOTIFY viewModelChanged)
    // What the page is given as the privacy guide.
    Q_PROPERTY(QUrl privacyGuideURL READ privacyGuideURL CONSTANT)
    // How often the page asked to be closed.
    Q_PROPERTY(int backCount READ backCount NOTIFY recorded)
    // Every link the page opened, oldest first.
    Q_PROPERTY(QStringList openedLinks READ openedLinks NOTIFY recorded)
    // Refreshes started and not yet completed.
    Q_PROPERTY(int pendingRefreshCount READ pendingRefreshCount NOTIFY pendingRefreshCountChanged)

public:
    explicit SettingsHarness(QObject* parent = nullptr);
    // Completes every pending refresh as failed, so that no coroutine stays suspended.
    ~SettingsHarness() override;

    // The categories the next open() lists.
    QList<ApprovedList::SensitiveCategory> categories;

    UserDefaults& defaults() { return defaults_; }
    SettingsPageViewModel* viewModel() const { return viewModel_; }
    QUrl privacyGuideURL() const;
    int backCount() const { return backCount_; }
    const QStringList& openedLinks() const { return openedLinks_; }
    int pendingRefreshCount() const { return int(pendingRefreshes_.size()); }

    // Shows the page: drops an open one, builds a new one and starts its refresh.
    Q_INVOKABLE void open();
    // The page goes away; its refresh, if still pending, stays pending.
    Q_INVOKABLE void close();
    // Completes the oldest pending refresh with the given result; does nothing when none is pending.
    Q_INVOKABLE void completeRefresh(bool succeeded);

    // Writes a key as a reply or another part of the application would: a bool, a string, or removes the key for
    // undefined.
    Q_INVOKABLE void store(const QString& key, const QVariant& value);
    // The stored value, or undefined when the key is absent.
    Q_INVOKABLE QVariant storedBool(const QString& key) const;
    Q_INVOKABLE QVariant storedString(const QString& key) const;

signals:
    void categoriesChanged();
    void viewModelChanged();
    void recorded();
    void pendingRefreshCountChanged();

private:
    struct PendingRefresh;

    QVariantList categoryMaps() const;
    void setCategoryMaps(const QVariantList& maps);
    QCoro::Task<bool> refreshChoices();

    QTemporaryDir directory_;
    UserDefaults defaults_;
    SettingsPageViewModel* viewModel_ = nullptr;
    int backCount_ = 0;
    QStringList openedLinks_;
    std::deque<std::shared_ptr<PendingRefresh>> pendingRefreshes_;
};

} // namespace tarnwell::testing
