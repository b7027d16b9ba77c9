/*
 * Keeps the state of the plugged-in dongle and announces it by property id. Setters that keep a
 * value store it before they notify, so a listener that reads back finds the new one. A status of
 * PLUGIN or PLUGOUT runs reset, which empties the identity through the same setters, while the
 * copies in the settings survive. Earbud details enter through setConnectDeviceCache, either from
 * a cloud answer or from the text cached earlier. When neither is available, onQueryHeadset
 * decides from the pair list.
 */
#include "device/model/VorxModel.h"

#include "cloud/entity/device/BindDeviceInfoBean.h"
#include "usage/OpcodeManager.h"
#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/equipment/EnumText.h"
#include "device/protocol/CommandManager.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

using E = EquipmentNamespace;

namespace {

// The result stays an int so that a key without a match can travel as -1; setConnectDeviceCache
// casts it to the enum.
int equipmentTypeFromKey(const QString &key)
{
    return enumFromString<E::EquipmentType>(key);
}

// Only a plain earbud address may become part of a settings key.
bool isAddressKey(const QString &mac)
{
    // Static, so the pattern is built once. A1B2C3D4E5F6 matches; the same address written with
    // colons does not, and neither does an empty string.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    return pattern.match(mac).hasMatch();
}

} // namespace

VorxModel::VorxModel()
    : EquipmentModel(nullptr)
    , m_commandManager(CommandManager::instance())
    , m_opcodeManager(OpcodeManager::instance())
{
    registerSelfProperty();
    // The earbuds' announcements come back to the dongle model, which reacts to a new address by
    // looking the earbuds up.
    connect(&m_connectDevice, &EquipmentModel::notifyPropertyIDChanged, this,
            &VorxModel::onConnectDevicePropertyIDChanged);
    // The look-up reports a failure or an unknown address by emitting this signal, so the fallback
    // runs for it and other listeners can hear it too.
    connect(this, &VorxModel::vorxBindDeviceHeadsetQuery, this, &VorxModel::onQueryHeadset);
    m_waitCallTimer.setSingleShot(true);
    m_waitCallTimer.setInterval(4900);
    // A coarse timer, the Qt default, may be off by 5 percent, here 245 ms, which could carry the
    // 4900 ms past five seconds.
    m_waitCallTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_waitCallTimer, &QTimer::timeout, this, &VorxModel::onWaitCallTimeout);
}

// The bare pointer is kept as given, so the sink's owner has to pass null here before destroying
// it.
void VorxModel::setAudioSink(DeviceAudioSink *sink)
{
    m_audioSink = sink;
}

int VorxModel::droppedAudioFrames() const
{
    return m_droppedAudioFrames;
}

void VorxModel::setBeforeAudioEnds(std::function<void()> flush)
{
    m_beforeAudioEnds = std::move(flush);
}

// Depends on the numeric order of RecordStatus: a new enumerator counts or not purely by whether
// it is placed after RS_CONTINUE.
bool VorxModel::audioCounts(E::RecordStatus status)
{
    // Frames count while a caption, call or scene recording is set, paused or waiting.
    return status > E::RS_CONTINUE;
}

void VorxModel::registerSelfProperty()
{
    // Covers the ids that the setters in this class announce; a new announced property belongs in
    // this list too.
    const int ids[] = {E::MAC,          E::SN,           E::HW_VERSION,    E::DEVICE_TYPE,      E::STATUS,
                       E::PAIR_LIST,    E::MUTE,         E::CALL_STATUS,   E::MUSIC_STATUS,     E::AUDIO_INPUT,
                       E::AUDIO_OUTPUT, E::RECORD_STATUS, E::MUSIC_REG,    E::BROADCAST_STATUS, E::SHORT_TYPE,
                       E::RECORD_ENABLE, E::LIGHT,       E::CALL_RECORD_ENABLE, E::OPEN_DENIED};
    for (int id : ids)
        registerPropertyID(id);
}

QString VorxModel::mac() const { return m_mac; }

// With no dongle connected this gives the last stored serial number, so a non-empty result does
// not prove that one is plugged in. mac and version have no such fallback.
QString VorxModel::sn() const
{
    if (!m_sn.isEmpty())
        return m_sn;
    return VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::VorxLastSn));
}

QString VorxModel::version() const { return m_version; }

E::EquipmentStatus VorxModel::status() const { return m_status; }
E::EquipmentType VorxModel::equipmentType() const { return m_equipmentType; }

// Tries the current type, then the last one seen, then a fixed text. A number outside 1 to 9 falls
// through to the next step, as the initial 0 of m_lastEquipmentType does.
QString VorxModel::equipmentTypeDesc() const
{
    if (m_equipmentType >= 1 && m_equipmentType <= 9)
        return enumToString<E::EquipmentType>(m_equipmentType);
    if (m_lastEquipmentType >= 1 && m_lastEquipmentType <= 9)
        return enumToString<E::EquipmentType>(m_lastEquipmentType);
    return QStringLiteral("W12");
}

bool VorxModel::mute() const { return m_mute; }
bool VorxModel::calling() const { return m_calling; }
bool VorxModel::playing() const { return m_playing; }
bool VorxModel::audioInput() const { return m_audioInput; }
bool VorxModel::audioOutput() const { return m_audioOutput; }
bool VorxModel::canRecordEnable() const { return m_canRecord; }
E::RecordStatus VorxModel::recordStatus() const { return m_recordStatus; }
int VorxModel::shortType() const { return m_shortType; }
HeadsetModel *VorxModel::connectDevice() { return &m_connectDevice; }
QList<VorxBindDeviceListBean> VorxModel::pairList() const { return m_pairList; }
QString VorxModel::openDenied() const { return m_openDenied; }
QString VorxModel::audioInputName() const { return m_audioInputName; }
QString VorxModel::audioOutputName() const { return m_audioOutputName; }

void VorxModel::setIdentity(QString *stored, const QString &value, const char *settingKey, int propertyID)
{
    if (value == *stored)
        return;
    // An empty value clears the member but not the setting. After reset calls setMac with an empty
    // string, m_mac is empty and MAC is announced, yet VorxLastMac still holds the previous
    // address for httpInfo.
    if (!value.isEmpty())
        VorxSetting::instance()->setCommonValue(QLatin1String(settingKey), value);
    const QString old = *stored;
    *stored = value;
    notify(propertyID, QVariant(old), QVariant(value));
}

void VorxModel::setMac(QString mac)
{
    setIdentity(&m_mac, mac, SettingKeys::VorxLastMac, E::MAC);
}

void VorxModel::setSn(QString sn)
{
    // Tested here as well as in setIdentity, because a repeated serial number must also leave the
    // equipment type alone.
    if (sn == m_sn)
        return;
    setIdentity(&m_sn, sn, SettingKeys::VorxLastSn, E::SN);
    // The type follows from the start of the serial number: one that begins with the text of W35
    // gives W35. Anything unmatched, including the empty serial number of a reset, gives UNKNOW.
    // SN is announced before DEVICE_TYPE, so a listener to SN still reads the old type.
    E::EquipmentType type = E::UNKNOW;
    if (sn.startsWith(enumToString<E::EquipmentType>(E::W35)))
        type = E::W35;
    else if (sn.startsWith(enumToString<E::EquipmentType>(E::W12)))
        type = E::W12;
    setEquipmentType(type);
}

void VorxModel::setVersion(QString ver)
{
    setIdentity(&m_version, ver, SettingKeys::VorxLastVersion, E::HW_VERSION);
}

void VorxModel::setEquipmentType(E::EquipmentType type)
{
    if (type == m_equipmentType)
        return;
    const E::EquipmentType old = m_equipmentType;
    m_equipmentType = type;
    // The last model seen outlives a reset, which sets UNKNOW.
    if (type != E::UNKNOW)
        m_lastEquipmentType = type;
    notify(int(E::DEVICE_TYPE), QVariant(int(old)), QVariant(int(type)));
}

void VorxModel::setStatus(E::EquipmentStatus status)
{
    LOG_LINE(QStringLiteral("setStatus new=%1 old=%2")
                 .arg(enumToString<E::EquipmentStatus>(status), enumToString<E::EquipmentStatus>(m_status)));
    // Stands before the equality test, so the setting is written even when SPP_CONNECTED is
    // reported again.
    if (status == E::SPP_CONNECTED)
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::HeadsetSppSucc), QStringLiteral("1"));
    if (status == m_status)
        return;
    const E::EquipmentStatus old = m_status;
    // Stored before reset runs, because the earbuds' reset may announce a changed address. With
    // PLUGIN already in place, onConnectDevicePropertyIDChanged ignores it instead of recording it
    // as the last address.
    m_status = status;
    if (status == E::PLUGOUT) {
        reset();
        // Only an unplug ends the recording; PLUGIN leaves the record status as it is. The member
        // is set directly, so the flush function that setRecordStatus would call does not run
        // here.
        if (m_recordStatus != E::RS_IDLE) {
            const E::RecordStatus oldRecord = m_recordStatus;
            m_recordStatus = E::RS_IDLE;
            notify(int(E::RECORD_STATUS), QVariant(int(oldRecord)), QVariant(int(E::RS_IDLE)));
        }
    } else if (status == E::PLUGIN) {
        reset();
    }
    // Announced last, so listeners to STATUS find the model already cleared.
    notify(int(E::STATUS), QVariant(int(old)), QVariant(int(status)));
}

// Goes through the setters where a change has to be announced. The pair list, broadcast flag,
// requested call status and light flag are reset without an announcement. Record status, audio
// input and output, short type, record permission and the refused node are left untouched.
void VorxModel::reset()
{
    LOG_LINE(QStringLiteral("reset"));
    setEquipmentType(E::UNKNOW);
    setMac(QString());
    setSn(QString());
    setVersion(QString());
    m_pairList.clear();
    setMute(false);
    setCalling(false);
    setMusicStatus(false);
    m_connectDevice.reset();
    m_playing = false;
    // Sent on each reset, changed or not; the invalid old value tells listeners that no previous
    // state is given.
    notify(int(E::MUSIC_REG), QVariant(), QVariant(false));
    m_broadcast = false;
    m_requestedCallStatus = -1;
    m_light = true;
}

// Takes a listing one entry at a time. The closing bean with isEnd is not stored; it sorts and
// announces the list. Entries from an earlier listing stay unless clearPairList was called first.
void VorxModel::addPairList(VorxBindDeviceListBean bean)
{
    if (bean.isEnd) {
        // Connected devices first; each group keeps the order the dongle sent.
        std::stable_partition(m_pairList.begin(), m_pairList.end(),
                              [](const VorxBindDeviceListBean &entry) { return entry.connected; });
        notify(int(E::PAIR_LIST), QVariant(), QVariant::fromValue(m_pairList));
        return;
    }
    // Of two equal entries the first one stays; the later one is not merged into it.
    if (m_pairList.contains(bean))
        return;
    LOG_LINE(QStringLiteral("addPairList %1").arg(bean.name));
    m_pairList.append(bean);
}

void VorxModel::removePair(QByteArray mac)
{
    for (const VorxBindDeviceListBean &entry : qAsConst(m_pairList)) {
        LOG_LINE(QStringLiteral("removePair %1 %2 %3")
                     .arg(QString::fromLatin1(mac.toHex()), QString::fromLatin1(entry.rawMac.toHex()), entry.mac));
        if (entry.rawMac == mac) {
            // Copied because remove_if moves entries about in the list, and the reference could
            // then read another entry's address. The match is made on raw bytes, but the removal
            // takes out each entry with the same address text.
            const QString address = entry.mac;
            m_pairList.erase(std::remove_if(m_pairList.begin(), m_pairList.end(),
                                            [&address](const VorxBindDeviceListBean &e) { return e.mac == address; }),
                             m_pairList.end());
            // Leaves the loop at once, since the erase has invalidated its iterators. The removal
            // itself is not announced.
            return;
        }
    }
}

// Silent: listeners keep the old list until the next closing bean reaches addPairList.
void VorxModel::clearPairList()
{
    m_pairList.clear();
}

void VorxModel::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    m_mute = mute;
    // Past the equality test, the old value of a bool can only be the opposite one.
    notify(int(E::MUTE), QVariant(!mute), QVariant(mute));
}

void VorxModel::setCalling(bool calling)
{
    if (calling == m_calling)
        return;
    m_calling = calling;
    notify(int(E::CALL_STATUS), QVariant(!calling), QVariant(calling));
}

void VorxModel::setMusicStatus(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    notify(int(E::MUSIC_STATUS), QVariant(!playing), QVariant(playing));
}

void VorxModel::setAudioInput(bool input, QString inputName)
{
    m_audioInput = input;
    m_audioInputName = inputName;
    // Announced on each call, because the device name can change while the flag stays the same.
    // Old and new value are both the new flag, so listeners cannot tell from them whether it
    // changed and read the name through audioInputName.
    notify(int(E::AUDIO_INPUT), QVariant(input), QVariant(input));
}

void VorxModel::setAudioOutput(bool output, QString outputName)
{
    m_audioOutput = output;
    m_audioOutputName = outputName;
    notify(int(E::AUDIO_OUTPUT), QVariant(output), QVariant(output));
}

// With isnotify false the status changes silently, though the flush below still runs.
void VorxModel::setRecordStatus(E::RecordStatus status, bool isnotify)
{
    if (status == m_recordStatus)
        return;
    // Applies only when going from a status whose audio counts to one where it does not. The old
    // status is still in place during the call, so frames parsed by it are counted.
    if (m_beforeAudioEnds && audioCounts(m_recordStatus) && !audioCounts(status)) {
        m_beforeAudioEnds();
        // A report parsed meanwhile may have set it already.
        if (status == m_recordStatus)
            return;
    }
    // Read after the flush, which may have moved the status on; a copy taken earlier could
    // announce a wrong old value.
    const E::RecordStatus old = m_recordStatus;
    m_recordStatus = status;
    if (isnotify)
        notify(int(E::RECORD_STATUS), QVariant(int(old)), QVariant(int(status)));
}

void VorxModel::setRecordStatus(E::RecordStatus status)
{
    setRecordStatus(status, true);
}

// Withdrawing the registration also ends playback, without a MUSIC_STATUS announcement. Granting
// it leaves m_playing alone.
void VorxModel::setMusicReg(bool musicreg)
{
    if (!musicreg)
        m_playing = false;
    notify(int(E::MUSIC_REG), QVariant(), QVariant(musicreg));
}

void VorxModel::setShortType(int type)
{
    LOG_LINE(QStringLiteral("setShortType shortyte new=%1 old=%2").arg(type).arg(m_shortType));
    const int old = m_shortType;
    m_shortType = type;
    // Sent even when the type is unchanged, so a repeated report still reaches listeners.
    notify(int(E::SHORT_TYPE), QVariant(old), QVariant(type));
}

void VorxModel::setBroadcast(bool broadcast)
{
    LOG_LINE(QStringLiteral("setBroadcast broadcast old=%1 new=%2").arg(m_broadcast).arg(broadcast));
    if (broadcast == m_broadcast)
        return;
    m_broadcast = broadcast;
    notify(int(E::BROADCAST_STATUS), QVariant(!broadcast), QVariant(broadcast));
}

void VorxModel::setCanRecordEnable(bool enable)
{
    const bool old = m_canRecord;
    m_canRecord = enable;
    LOG_LINE(QStringLiteral("setCanRecordEnable old=%1 new=%2").arg(old).arg(enable));
    notify(int(E::RECORD_ENABLE), QVariant(old), QVariant(enable));
}

void VorxModel::switchLight(bool open)
{
    const bool old = m_light;
    m_light = open;
    notify(int(E::LIGHT), QVariant(old), QVariant(open));
}

// Passes the value on without keeping it, so there is no old value to give and nothing to read
// back later.
void VorxModel::setCallRecordEnable(bool enable)
{
    notify(int(E::CALL_RECORD_ENABLE), QVariant(), QVariant(enable));
}

void VorxModel::setOpenDenied(QString node)
{
    if (node == m_openDenied)
        return;
    const QString old = m_openDenied;
    m_openDenied = node;
    notify(int(E::OPEN_DENIED), QVariant(old), QVariant(node));
}

void VorxModel::setConnectDeviceCache(BindDeviceInfoBean info)
{
    // A model code this build has no key for stays -1: the maker's own earbuds, of a newer model.
    const int type = equipmentTypeFromKey(info.headset_type);
    // Addresses and serial numbers go in before the type, so a listener to the type finds them
    // filled. The text cached below is taken after all three, so that it holds the complete
    // identity.
    m_connectDevice.setMacs(info.left_mac, info.right_mac);
    m_connectDevice.setSns(info.left_sn, info.right_sn, info.sn);
    m_connectDevice.setEquipmentType(E::EquipmentType(type));
    if (isAddressKey(info.mac))
        VorxSetting::instance()->setCommonValue(SettingKeys::headsetJsonKey(info.mac), m_connectDevice.toString());
    else
        LOG_LINE(QStringLiteral("earbud identity not cached: bad address %1").arg(info.mac));
}

// Fallback when the cloud gave no usable entry: first the cached text, then the pair list, and
// finally OTHER. The neterr flag matters only in the pair list step, so a cache hit hides a
// network failure.
void VorxModel::onQueryHeadset(QString mac, bool neterr)
{
    const QString cached = isAddressKey(mac)
        ? VorxSetting::instance()->getCommonValue(SettingKeys::headsetJsonKey(mac))
        : QString();
    if (!cached.isEmpty()) {
        LOG_LINE(QStringLiteral("earbud cache %1").arg(cached));
        const QJsonDocument doc = QJsonDocument::fromJson(cached.toUtf8());
        if (doc.isObject()) {
            BindDeviceInfoBean info;
            info.parse(doc.object());
            LOG_LINE(QStringLiteral("earbud cache address %1").arg(info.mac));
            // The address inside the text must equal the requested one exactly, including letter
            // case; otherwise the entry is treated as a miss.
            if (!info.mac.isEmpty() && info.mac == mac) {
                LOG_LINE(QStringLiteral("earbud cache hit"));
                setConnectDeviceCache(info);
                return;
            }
        }
    }
    LOG_LINE(QStringLiteral("earbud cache miss %1").arg(mac));
    for (const VorxBindDeviceListBean &entry : qAsConst(m_pairList)) {
        if (entry.connected && entry.name.contains(QLatin1String("nerbo"))) {
            LOG_LINE(QStringLiteral("own earbuds not identified: %1").arg(entry.name));
            // The name marks them as the maker's own, so they are not set to OTHER. A failed or
            // refused request gives SPP_NET_ERR, an answer without a matching entry SPP_NO_STOCK.
            setStatus(neterr ? E::SPP_NET_ERR : E::SPP_NO_STOCK);
            return;
        }
    }
    m_connectDevice.setEquipmentType(E::OTHER);
}
