/*
 * Translates the earbuds' tap codes into the shared gesture and function enums and stores them in
 * the inherited map. The chunk type selects the gesture and which of two code tables applies,
 * outside or during a call.
 */
#include "HeadsetTouchTapBean.h"

#include "HeadsetChunkReader.h"
#include "device/beans/AttrBytes.h"
#include "device/equipment/EquipmentNamespace.h"

namespace {

using E = EquipmentNamespace;

// The function of a tap outside a call, by the earbuds' code; -1 for none.
int tapFunction(int code)
{
    switch (code) {
    case 1:
        return E::TFT_PREVIOUS_SONG;
    case 2:
        return E::TFT_NEXT_SONG;
    case 3:
        return E::TFT_PLAY_PAUSE;
    case 4:
    // Codes 4 and 5 give the same function, so the map no longer tells them apart.
    case 5:
        return E::TFT_SIRI;
    case 6:
        return E::TFT_CLOSE;
    case 7:
        return E::TFT_BEGIN_RECORD;
    default:
        return -1;
    }
}

// The function of a tap during a call, by the earbuds' code; -1 for none.
int inCallFunction(int code)
{
    // The same code differs between the tables: 1 is recording here but the previous song outside
    // a call.
    switch (code) {
    case 1:
        return E::TFT_BEGIN_RECORD;
    case 2:
        return E::TFT_HANGUP_INCALL;
    case 3:
        return E::TFT_CLOSE;
    default:
        return -1;
    }
}

} // namespace

void HeadsetTouchTapBean::decode(QByteArray payload)
{
    if (AttrBytes::u8(payload, 0) != 0)
        return;
    HeadsetChunkReader chunks(payload, 1);
    while (chunks.next()) {
        const int code = chunks.value(0);
        // Both stay -1 for an unknown chunk type, which the check after the switch then drops.
        int key = -1;
        int function = -1;
        switch (chunks.type()) {
        case 1:
        case 2:
            key = chunks.type() == 1 ? E::KEY_SINGLE_LEFT : E::KEY_SINGLE_RIGHT;
            function = tapFunction(code);
            break;
        case 3:
        case 4:
            // The reply 00 02 03 02 assigns TFT_HANGUP_INCALL to KEY_SINGLE_LEFT_INCALL.
            key = chunks.type() == 3 ? E::KEY_SINGLE_LEFT_INCALL : E::KEY_SINGLE_RIGHT_INCALL;
            function = inCallFunction(code);
            break;
        default:
            break;
        }
        // An unknown code adds nothing and leaves an earlier assignment of that gesture in place.
        if (key >= 0 && function >= 0)
            m_touchMap.insert(key, function);
    }
}

QString HeadsetTouchTapBean::toString()
{
    return describe(QStringLiteral("HeadsetTouchTap {"));
}
