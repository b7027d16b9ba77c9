/*
 * Holds the touch-gesture tables of the earbud models and turns the one for a given model into
 * display rows. headsetGestureRows picks the table, entities walks it in order, and toEntity
 * translates the label and copies keys, functions and edit state. Several models can share a
 * table; one of them leaves out the pinch-and-hold rows.
 */
#include "device/model/HeadsetGestureRows.h"

#include <QCoreApplication>

using E = EquipmentNamespace;

namespace {

// Has to match the context named in the QT_TRANSLATE_NOOP marks below, because the lookup uses
// context and text together; with another string the labels would stay untranslated.
const char kContext[] = "HeadsetModel";

// QT_TRANSLATE_NOOP only marks a text for the translation tools and yields the plain literal, so
// the tables hold source texts. A new label needs the same mark to be picked up for translation.
const char *const kTap = QT_TRANSLATE_NOOP("HeadsetModel", "Tap");
const char *const kSingleTap = QT_TRANSLATE_NOOP("HeadsetModel", "Single tap");
const char *const kDoubleTap = QT_TRANSLATE_NOOP("HeadsetModel", "Double-tap");
const char *const kTripleTap = QT_TRANSLATE_NOOP("HeadsetModel", "Triple-tap");
const char *const kLongPress = QT_TRANSLATE_NOOP("HeadsetModel", "Long-press");
const char *const kSinglePress = QT_TRANSLATE_NOOP("HeadsetModel", "Single press");
const char *const kDoublePress = QT_TRANSLATE_NOOP("HeadsetModel", "Double-press");
const char *const kTriplePress = QT_TRANSLATE_NOOP("HeadsetModel", "Triple-press");
const char *const kPinchOnce = QT_TRANSLATE_NOOP("HeadsetModel", "Pinch Once");
const char *const kPinchTwice = QT_TRANSLATE_NOOP("HeadsetModel", "Pinch Twice");
const char *const kPinchThrice = QT_TRANSLATE_NOOP("HeadsetModel", "Pinch Three times");
const char *const kLongPinch = QT_TRANSLATE_NOOP("HeadsetModel", "Long Pinch");
const char *const kPinchHold = QT_TRANSLATE_NOOP("HeadsetModel", "Pinch once and hold");

// The same gesture can do different things during a call, so a table lists the two pages as
// separate rows with separate keys.
enum Page { Normal, InCall };
// Applies to the left and right earbud together; a row cannot lock just one of them.
enum Sides { Editable, Fixed };

// One gesture on one page, with a key and a function list for each earbud. The tables fill this
// struct by position, so a change in the order of the fields has to be made in the rows as well.
struct GestureRow
{
    Page page;
    const char *label;
    E::TouchKeyType leftKey;
    E::TouchKeyType rightKey;
    // In the tables below a fixed row has at most one function per side, the one the gesture
    // performs, while an editable row lists the functions to choose from. An empty list gives a
    // row without functions.
    QList<int> leftFunctions;
    QList<int> rightFunctions;
    Sides sides;
};

// These lists have to stay above the tables. Objects at namespace scope in one source file are
// initialised in the order of their definition, and the rows copy the lists while they are built.
// For the same reason headsetGestureRows should not be called from a static initialiser in another
// file, which may run before the tables exist.
const QList<int> kNone;
const QList<int> kHangUp{E::TFT_HANGUP_INCALL};
const QList<int> kRecord{E::TFT_START_RECORD};
const QList<int> kMediaChoice{E::TFT_PLAY_PAUSE,    E::TFT_NEXT_SONG,    E::TFT_PREVIOUS_SONG, E::TFT_INCREASE_VOL,
                              E::TFT_DECREASE_VOL, E::TFT_SIRI,         E::TFT_CLOSE};
// Offered for a long press during a call, where the media functions of kMediaChoice are not on the
// list.
const QList<int> kInCallHoldChoice{E::TFT_START_RECORD, E::TFT_OPEN_CLOSE_MIC, E::TFT_CLOSE};

// H22
const GestureRow kSetA[] = {
    {Normal, kTap, E::KEY_SINGLE_LEFT, E::KEY_SINGLE_RIGHT, kNone, kNone, Fixed},
    {InCall, kTap, E::KEY_SINGLE_LEFT_INCALL, E::KEY_SINGLE_RIGHT_INCALL, kNone, kNone, Fixed},
};

// H23
const GestureRow kSetB[] = {
    {Normal, kSingleTap, E::KEY_SINGLE_LEFT, E::KEY_SINGLE_RIGHT,
     {E::TFT_DECREASE_VOL}, {E::TFT_INCREASE_VOL}, Fixed},
    {Normal, kDoubleTap, E::KEY_DOUBLE_LEFT, E::KEY_DOUBLE_RIGHT, {E::TFT_ANC}, {E::TFT_PLAY_PAUSE}, Fixed},
    {Normal, kTripleTap, E::KEY_TRIP_LEFT, E::KEY_TRIP_RIGHT,
     {E::TFT_PREVIOUS_SONG}, {E::TFT_NEXT_SONG}, Fixed},
    {Normal, kLongPress, E::KEY_LONG_PRESSED_LEFT, E::KEY_LONG_PRESSED_RIGHT, kRecord, kRecord, Fixed},
    {InCall, kSingleTap, E::KEY_SINGLE_LEFT_INCALL, E::KEY_SINGLE_RIGHT_INCALL,
     {E::TFT_DECREASE_VOL}, {E::TFT_INCREASE_VOL}, Fixed},
    {InCall, kDoubleTap, E::KEY_DOUBLE_LEFT_INCALL, E::KEY_DOUBLE_RIGHT_INCALL, {E::TFT_ANC}, kHangUp, Fixed},
    {InCall, kTripleTap, E::KEY_TRIP_LEFT_INCALL, E::KEY_TRIP_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kLongPress, E::KEY_LONG_PRESSED_LEFT_INCALL, E::KEY_LONG_PRESSED_RIGHT_INCALL, kRecord, kRecord, Fixed},
};

// H24, L44
const GestureRow kSetC[] = {
    {Normal, kDoubleTap, E::KEY_DOUBLE_LEFT, E::KEY_DOUBLE_RIGHT, kMediaChoice, kMediaChoice, Editable},
    {Normal, kTripleTap, E::KEY_TRIP_LEFT, E::KEY_TRIP_RIGHT, kMediaChoice, kMediaChoice, Editable},
    {Normal, kLongPress, E::KEY_LONG_PRESSED_LEFT, E::KEY_LONG_PRESSED_RIGHT, kMediaChoice, kMediaChoice, Editable},
    {InCall, kDoubleTap, E::KEY_DOUBLE_LEFT_INCALL, E::KEY_DOUBLE_RIGHT_INCALL, kHangUp, kHangUp, Fixed},
    {InCall, kTripleTap, E::KEY_TRIP_LEFT_INCALL, E::KEY_TRIP_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kLongPress, E::KEY_LONG_PRESSED_LEFT_INCALL, E::KEY_LONG_PRESSED_RIGHT_INCALL,
     kInCallHoldChoice, kInCallHoldChoice, Editable},
};

// H25, H26, H41, J27
const GestureRow kSetD[] = {
    {Normal, kSingleTap, E::KEY_SINGLE_LEFT, E::KEY_SINGLE_RIGHT, kNone, kNone, Fixed},
    {Normal, kDoubleTap, E::KEY_DOUBLE_LEFT, E::KEY_DOUBLE_RIGHT, kNone, kNone, Fixed},
    {Normal, kTripleTap, E::KEY_TRIP_LEFT, E::KEY_TRIP_RIGHT, kNone, kNone, Fixed},
    {Normal, kLongPress, E::KEY_LONG_PRESSED_LEFT, E::KEY_LONG_PRESSED_RIGHT, kNone, kNone, Fixed},
    {InCall, kSingleTap, E::KEY_SINGLE_LEFT_INCALL, E::KEY_SINGLE_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kDoubleTap, E::KEY_DOUBLE_LEFT_INCALL, E::KEY_DOUBLE_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kTripleTap, E::KEY_TRIP_LEFT_INCALL, E::KEY_TRIP_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kLongPress, E::KEY_LONG_PRESSED_LEFT_INCALL, E::KEY_LONG_PRESSED_RIGHT_INCALL, kNone, kNone, Fixed},
};

// H28, H42
const GestureRow kSetE[] = {
    {Normal, kSinglePress, E::KEY_SINGLE_LEFT, E::KEY_SINGLE_RIGHT, kNone, kNone, Fixed},
    {Normal, kDoublePress, E::KEY_DOUBLE_LEFT, E::KEY_DOUBLE_RIGHT, kNone, kNone, Fixed},
    {Normal, kTriplePress, E::KEY_TRIP_LEFT, E::KEY_TRIP_RIGHT, kNone, kNone, Fixed},
    {Normal, kLongPress, E::KEY_LONG_PRESSED_LEFT, E::KEY_LONG_PRESSED_RIGHT, kNone, kNone, Fixed},
    {InCall, kSinglePress, E::KEY_SINGLE_LEFT_INCALL, E::KEY_SINGLE_RIGHT_INCALL, kHangUp, kHangUp, Fixed},
    {InCall, kDoublePress, E::KEY_DOUBLE_LEFT_INCALL, E::KEY_DOUBLE_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kTriplePress, E::KEY_TRIP_LEFT_INCALL, E::KEY_TRIP_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kLongPress, E::KEY_LONG_PRESSED_LEFT_INCALL, E::KEY_LONG_PRESSED_RIGHT_INCALL, kNone, kNone, Fixed},
};

// L47; H46 has the same rows without "Pinch once and hold".
const GestureRow kSetF[] = {
    {Normal, kPinchOnce, E::KEY_SINGLE_LEFT, E::KEY_SINGLE_RIGHT, kNone, kNone, Fixed},
    {Normal, kPinchTwice, E::KEY_DOUBLE_LEFT, E::KEY_DOUBLE_RIGHT, kNone, kNone, Fixed},
    {Normal, kPinchThrice, E::KEY_TRIP_LEFT, E::KEY_TRIP_RIGHT, kNone, kNone, Fixed},
    {Normal, kLongPinch, E::KEY_LONG_PRESSED_LEFT, E::KEY_LONG_PRESSED_RIGHT, kNone, kNone, Fixed},
    {Normal, kPinchHold, E::KEY_SINGLE_PRESSED_LEFT, E::KEY_SINGLE_PRESSED_RIGHT, kNone, kNone, Fixed},
    {InCall, kPinchOnce, E::KEY_SINGLE_LEFT_INCALL, E::KEY_SINGLE_RIGHT_INCALL, kHangUp, kHangUp, Fixed},
    {InCall, kPinchTwice, E::KEY_DOUBLE_LEFT_INCALL, E::KEY_DOUBLE_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kPinchThrice, E::KEY_TRIP_LEFT_INCALL, E::KEY_TRIP_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kLongPinch, E::KEY_LONG_PRESSED_LEFT_INCALL, E::KEY_LONG_PRESSED_RIGHT_INCALL, kNone, kNone, Fixed},
    {InCall, kPinchHold, E::KEY_SINGLE_PRESSED_LEFT_INCALL, E::KEY_SINGLE_PRESSED_RIGHT_INCALL, kNone, kNone, Fixed},
};

TouchTypeEntity toEntity(const GestureRow &row)
{
    TouchTypeEntity entity;
    entity.setTab(row.page == Normal);
    // Translated at the moment of the call, so rows built before a change of language keep their
    // old text until they are built again.
    entity.setShowInfo(QCoreApplication::translate(kContext, row.label));
    entity.setActionTypes(row.leftKey, row.rightKey);
    // Both sides are emptied first, so the row ends up with the functions of the table only,
    // whatever a new entity starts with.
    entity.clearFunctions(TouchTypeEntity::Both);
    for (int function : row.leftFunctions)
        entity.addFunction(function, TouchTypeEntity::Left);
    for (int function : row.rightFunctions)
        entity.addFunction(function, TouchTypeEntity::Right);
    // Only fixed rows are locked, on both sides; an editable row keeps the state a new entity has.
    if (row.sides == Fixed)
        entity.setReadonly(true, true);
    return entity;
}

// The number of rows is deduced from the array, so a table can grow without a count to maintain.
template <std::size_t N>
QList<TouchTypeEntity> entities(const GestureRow (&rows)[N], bool withHold = true)
{
    QList<TouchTypeEntity> result;
    for (const GestureRow &row : rows) {
        // Compares pointers, not text, which works because the rows store kPinchHold itself;
        // writing the literal into a row could break the match. Without the hold, the ten rows of
        // kSetF become eight, as one is dropped from each page.
        if (withHold || row.label != kPinchHold)
            result.append(toEntity(row));
    }
    return result;
}

} // namespace

QList<TouchTypeEntity> headsetGestureRows(E::EquipmentType type)
{
    switch (type) {
    case E::H22:
        return entities(kSetA);
    case E::H23:
        return entities(kSetB);
    case E::H24:
    case E::L44:
        return entities(kSetC);
    case E::H25:
    case E::H26:
    case E::H41:
    case E::J27:
        return entities(kSetD);
    case E::H28:
    case E::H42:
        return entities(kSetE);
    case E::L47:
        return entities(kSetF);
    case E::H46:
        return entities(kSetF, false);
    default:
        // H21, for example, has no table and gets an empty list.
        return {};
    }
}
