#pragma once

// The rows of tst_popuplifetime: each pop-up an owner keeps in a member, and each pop-up
// an owner makes for one use, with the owner's own steps that open and use it. Owners are
// the real screens, made inside a host window that stands in for the main window; the
// device link is the process's controller with its models set by hand.

#include "store/entity/RecordEntity.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class BasePopupDialog;
class QWidget;
class TestCloud;

namespace PopupRows {

// A pop-up an owner keeps in a member and uses again.
struct Kept
{
    const char *member;   // "Owner::m_member", as the owner's header declares it
    const char *popClass; // the class of the pop-up the owner shows
    std::function<QWidget *(QWidget *host)> owner;
    std::function<void(QWidget *owner)> open;
    // The owner's next ordinary use after the pop-up was closed from outside; true when the
    // owner did what it should. Empty: open it again, which must show a pop-up of popClass.
    std::function<bool(QWidget *owner)> use;
    // Shown only while the owner works inside open (an export): closed from outside then,
    // and the next opening must show it again while it works.
    bool onlyWhileBusy = false;
};

// A pop-up an owner makes for one use.
struct PerUse
{
    const char *name;     // the row: what it is and who makes it
    const char *popClass; // the class of the pop-up the owner shows
    std::function<QWidget *(QWidget *host)> owner;
    std::function<void(QWidget *owner)> open;
    // The user's way out; empty: the close icon.
    std::function<void(BasePopupDialog *pop)> close;
    // A new owner for every opening: for an owner that makes one copy in its life.
    bool ownerPerOpening = false;
};

const std::vector<Kept> &kept();
const std::vector<PerUse> &perUse();

// Once per process: the cloud the screens talk to (scripted per row).
void setCloud(TestCloud *cloud);
TestCloud &cloud();
// Before each row: no records, groups, events or cloud scripts; the dongle unplugged.
void reset();

// The shown pop-up of a class (the newest when several are shown), or null.
BasePopupDialog *shown(const char *popClass);
// The live widgets of a class, pending deletions included.
int alive(const char *popClass);
// Runs work; whenever the event loop turns meanwhile, and once work returned, a shown pop-up
// of the class is closed as the window system closes it (closeIt) or only noted. True when
// one was shown.
bool shownWhile(const char *popClass, const std::function<void()> &work, bool closeIt);

// Helpers shared by the two tables.
void click(QWidget *widget);
void clickChild(QWidget *parent, const char *name);
void clickButtonWithText(QWidget *parent, const QString &text);
void clickCloseIcon(BasePopupDialog *pop);
// Runs a slot of an owner by name (the handler of one of its buttons or menu entries).
void invoke(QObject *owner, const char *slot);

// The owners.
QWidget *settingsPage(QWidget *host);
QWidget *libraryPage(QWidget *host);
QWidget *recordList(QWidget *host);
QWidget *recordingPage(QWidget *host);
QWidget *dongleView(QWidget *host);
QWidget *devicePage(QWidget *host);

// The dongle model: plugged in and opened, earbuds of the program's kind connected.
void connectEarbuds(bool secondGeneration = true);
// A record in the store shown on the library page; a cloud one has a remote id.
RecordEntity storeRecord(const QString &id, bool inCloud);
void showRecord(QWidget *libraryPage, const QString &id);
void storeSentences(const QString &recordId, const QStringList &speakers);

} // namespace PopupRows
