/*
 * Supplies the texts under which the settings store files its entries, so that readers and writers
 * agree on them. The store joins a group and a key with "/", and an entry is found only by that
 * exact pair: changing a text here leaves the values already saved under the old one unread.
 * Defaults are strings because the store deals in strings. Nothing links a default to its key, so
 * the reader has to pass it along.
 */
#pragma once

#include <QString>

// Groups, keys and reader defaults of the settings files. Keys without a default
// constant read with an empty default, or one the reader computes.
namespace SettingKeys {

// Groups of setting.ini; system.ini holds only GroupCommon.
constexpr char GroupDb[] = "db";
constexpr char GroupSys[] = "sys";
// Also part of the context the session credentials are protected with, so its text matters beyond
// finding the entries.
constexpr char GroupLogin[] = "login";
// Used in both files; the method called decides which one is meant. getCommonValue reads
// setting.ini, getSystemValue reads system.ini.
constexpr char GroupCommon[] = "common";

// Group "db".
constexpr char DbVersion[] = "db_version";
constexpr char DbVersionDefault[] = "1";

// Group "sys".
constexpr char CurrentLanguage[] = "current_language";
constexpr char FirstRunType[] = "first_run_type";

// Group "login": the signed-in user.
constexpr char Token[] = "token";
// checkToken does not consult this entry; it goes by LocalTokenValidTime.
constexpr char TokenExpire[] = "token_expire";
// This text and that of Token enter the protection context as "login/" plus the key.
constexpr char RefreshToken[] = "refreshtoken";
constexpr char RefreshTokenExpire[] = "refreshtoken_expire";
// The deadline in epoch seconds, as decimal text, computed on this machine from the lifetime when
// it is set.
constexpr char LocalTokenValidTime[] = "local_token_valid_time";
// A deadline long past, so a missing entry means no valid session. checkToken and loginOut write
// the same "0" as literals, so a change here does not reach them.
constexpr char LocalTokenValidTimeDefault[] = "0";
constexpr char LoginType[] = "logintype";
constexpr char UserUserId[] = "user_userid";
// Treated as a phone number by selfSpeakerName, which falls back to it when UserName is empty.
constexpr char UserCaller[] = "user_caller";
constexpr char UserName[] = "user_name";
constexpr char UserNickname[] = "user_nickname";
constexpr char UserTag[] = "user_tag";
constexpr char UserDomain[] = "user_domain";
constexpr char UserWsDomain[] = "user_ws_domain";
constexpr char UserHeadUrl[] = "user_headurl";
constexpr char UserSex[] = "user_sex";
// Unlike the entries above, this one is not emptied by loginOut and stays for the next sign-in.
constexpr char UserAutoBackup[] = "user_auto_backup";
constexpr char UserAutoBackupDefault[] = "0";

// Group "common".
constexpr char Uuid[] = "uuid";
constexpr char HeadsetLastMac[] = "headset_last_mac";
constexpr char VorxLastMac[] = "vorx_last_mac";
constexpr char VorxLastSn[] = "vorx_last_sn";
constexpr char VorxLastVersion[] = "vorx_last_version";
constexpr char HeadsetSppSucc[] = "headset_spp_succ";
constexpr char UpdateProgressDownLoadUrl[] = "updateprogress_down_load_url";
constexpr char UpdateProgressToVorxSetting[] = "updateprogress_to_vorx_setting";
constexpr char UpdateProgressFromHeadDisconnected[] = "updateprogress_from_head_disconnected";
constexpr char CloudRecordListUpdateTime[] = "cloud_record_list_update_time";
constexpr char CacheLastDownloadPath[] = "cache_last_download_path";
constexpr char GuideOver[] = "guide_over";
constexpr char GuideOverDefault[] = "0";
constexpr char MaterialWidthType[] = "material_width_type";
constexpr char RecordWidthType[] = "record_width_type";
// Neither of the two width type keys above has a default named after it alone; this one is worded
// for both.
constexpr char WidthTypeDefault[] = "0";
constexpr char RecordPlayAi[] = "record_play_ai";
constexpr char RecordPlayAiDefault[] = "0";
constexpr char RecordPlaySpeed[] = "record_play_speed";
constexpr char RecordPlaySpeedDefault[] = "1";
constexpr char RecordRoleCount[] = "record_role_count";
constexpr char RecordRoleCountDefault[] = "0";
constexpr char RecordCommonlyLanguage[] = "record_commonly_language";
// The key text is spelled differently from the constant's name and must stay so, as stored entries
// are found by it. The same holds for the three keys that follow.
constexpr char RecordNormalLanguage[] = "record_nomarl_language";
constexpr char RecordNormalIndustry[] = "record_nomarl_industry";
constexpr char RecordNormalLanguageTemp[] = "record_nomarl_language_temp";
constexpr char RecordNormalIndustryTemp[] = "record_nomarl_industry_temp";
constexpr char TranslateLastLanguageKey[] = "translate_last_language_key";
constexpr char RecordListFirstShow[] = "record_list_first_show";
constexpr char RecordListFirstShowDefault[] = "1";
constexpr char MoreAsrTipDialog[] = "more_asr_tip_dialog";
constexpr char SettingAdvanced[] = "setting_advanced";
constexpr char SettingAutoStopRecord[] = "setting_auto_stop_record";
constexpr char SettingAutoStopRecordDefault[] = "1";
constexpr char SwitchRecordAutoStart[] = "switch_record_auto_start";
constexpr char SwitchRecordAutoStartDefault[] = "0";
constexpr char SuspendAlpha[] = "suspend_alpha";
constexpr char SuspendAlphaDefault[] = "50";
constexpr char SuspendFontSize[] = "suspend_font_size";
constexpr char SuspendFontSizeDefault[] = "18";
constexpr char SuspendWidth[] = "suspend_width";
constexpr char WindowsPointX[] = "windows_point_x";
constexpr char WindowsPointY[] = "windows_point_y";
// One starting value worded for both coordinates, so changing it moves X and Y together.
constexpr char WindowsPointDefault[] = "100";

// On/off switches of group "common" ("1" or "0").
constexpr char RecordAutoStartAsr[] = "record_auto_start_asr";
// Passed as the default, "1" makes the switch read as on until "0" is stored. Changing it would
// flip the switch for everyone who never set it.
constexpr char RecordAutoStartAsrDefault[] = "1";
constexpr char RecordRoleAuto[] = "record_role_auto";
// The opposite case: the switch reads as off until "1" is stored.
constexpr char RecordRoleAutoDefault[] = "0";
constexpr char RecordShowAddress[] = "record_show_address";
constexpr char RecordShowAddressDefault[] = "1";
constexpr char MusicRecordAutoSubtitleModel[] = "music_record_auto_subtitle_model";
constexpr char MusicRecordAutoSubtitleModelDefault[] = "1";
constexpr char MusicRecordAutoBuildRecord[] = "music_record_auto_build_record";
constexpr char MusicRecordAutoBuildRecordDefault[] = "1";
// Here too the text differs from the constant's name and has to be kept as it is.
constexpr char ManualChooseRecordType[] = "manual_choose_reocrd_type";
constexpr char ManualChooseRecordTypeDefault[] = "0";
constexpr char PlayTipEnable[] = "play_tip_enable";
constexpr char PlayTipEnableDefault[] = "1";

// The earbuds' model JSON is kept under their address followed by this text.
constexpr char HeadsetJsonSuffix[] = "json";
// The suffix is appended without a separator, so "A1B2" gives "A1B2json". The address must be
// written the same way on saving and reading, or the entry is not found.
inline QString headsetJsonKey(const QString &address)
{
    return address + QLatin1String(HeadsetJsonSuffix);
}

// Raw (not Base64) echo-canceller tuning values of group "common".
constexpr char WebrtcLevel[] = "webrtc_level";
// These entries are read with getRawValue. setCommonValue would store "1" as "MQ==", and
// getRawValue would hand that back undecoded.
constexpr char WebrtcLevelDefault[] = "1";
constexpr char WebrtcDelay[] = "webrtc_delay";
constexpr char WebrtcDelayDefault[] = "60";
constexpr char SpeexFilter[] = "speex_filter";
constexpr char SpeexFilterDefault[] = "160";
constexpr char AecType[] = "aec_type";
constexpr char AecTypeDefault[] = "2";

// Group "common" of system.ini (machine-wide).
constexpr char DisplayScaleValue[] = "display_scale_value";
// Entries of system.ini are Base64 like the usual ones of setting.ini, so they go through
// getSystemValue and setSystemValue rather than the raw reader.
constexpr char DisplayScaleValueDefault[] = "1.0";
constexpr char DisplayScaleValueLast[] = "display_scale_value_last";
constexpr char DisplayScaleValueLastDefault[] = "1.0";
constexpr char DisplayScaleRestart[] = "display_scale_restart";
constexpr char DisplayScaleRestartDefault[] = "0";

} // namespace SettingKeys
