#pragma once

#include <QString>

// Usage events: the ids the server counts, the names of their parameters and the
// fixed parameter values. The server interprets every text, so they travel unchanged;
// senders always take them from here and never build an id from a number.

namespace UsageEvent {
inline const QString K0001 = QStringLiteral("K0001");
inline const QString K0002 = QStringLiteral("K0002");
inline const QString K0003 = QStringLiteral("K0003");
inline const QString K0004 = QStringLiteral("K0004"); // device page: user guide
inline const QString K0005 = QStringLiteral("K0005"); // device page: connection help
inline const QString K0006 = QStringLiteral("K0006");
inline const QString K0007 = QStringLiteral("K0007");
inline const QString K0008 = QStringLiteral("K0008");
inline const QString K0009 = QStringLiteral("K0009");
inline const QString K0010 = QStringLiteral("K0010"); // pairing: headset connected or deleted
inline const QString K0011 = QStringLiteral("K0011"); // headset: equalizer preset chosen
inline const QString K0012 = QStringLiteral("K0012"); // headset: noise control set
inline const QString K0013 = QStringLiteral("K0013"); // headset: game mode set
inline const QString K0014 = QStringLiteral("K0014"); // record library opened
inline const QString K0015 = QStringLiteral("K0015"); // record group created
inline const QString K0016 = QStringLiteral("K0016"); // record group deleted
inline const QString K0017 = QStringLiteral("K0017"); // record list refreshed
inline const QString K0018 = QStringLiteral("K0018"); // recycle bin: record deleted for good
inline const QString K0019 = QStringLiteral("K0019"); // recycle bin: record restored
inline const QString K0020 = QStringLiteral("K0020"); // recycle bin emptied
inline const QString K0021 = QStringLiteral("K0021"); // detail: audio downloaded
inline const QString K0022 = QStringLiteral("K0022"); // export confirmed
inline const QString K0023 = QStringLiteral("K0023"); // detail: play
inline const QString K0024 = QStringLiteral("K0024"); // playback: jump 15 s
inline const QString K0025 = QStringLiteral("K0025"); // playback speed chosen
inline const QString K0026 = QStringLiteral("K0026"); // playback AI switch toggled
inline const QString K0027 = QStringLiteral("K0027"); // detail: transcript edits sent
inline const QString K0028 = QStringLiteral("K0028"); // to-dos: generation started
inline const QString K0029 = QStringLiteral("K0029"); // to-dos: item checked
inline const QString K0030 = QStringLiteral("K0030"); // to-dos: retry
inline const QString K0031 = QStringLiteral("K0031"); // to-dos: copied
inline const QString K0032 = QStringLiteral("K0032");
inline const QString K0033 = QStringLiteral("K0033"); // follow-up chat: answer handled
inline const QString K0034 = QStringLiteral("K0034"); // follow-up chat: answer handled
inline const QString K0035 = QStringLiteral("K0035"); // summary: generation started
inline const QString K0036 = QStringLiteral("K0036"); // summary: regenerated
inline const QString K0037 = QStringLiteral("K0037"); // summary: copied
inline const QString K0038 = QStringLiteral("K0038");
inline const QString K0039 = QStringLiteral("K0039"); // sign-out confirmed
inline const QString K0040 = QStringLiteral("K0040"); // automatic call recording toggled
inline const QString K0041 = QStringLiteral("K0041"); // live transcription toggled
inline const QString K0042 = QStringLiteral("K0042"); // speaker separation toggled
inline const QString K0043 = QStringLiteral("K0043"); // automatic captions toggled
inline const QString K0044 = QStringLiteral("K0044"); // automatic record creation toggled
inline const QString K0045 = QStringLiteral("K0045");
inline const QString K0046 = QStringLiteral("K0046");
inline const QString K0047 = QStringLiteral("K0047"); // feedback logs sent
inline const QString K0048 = QStringLiteral("K0048"); // check for updates
inline const QString K0049 = QStringLiteral("K0049"); // update installation
inline const QString K0050 = QStringLiteral("K0050"); // microphone switched (type 0)
inline const QString K0051 = QStringLiteral("K0051"); // caption window switched (type 0)
inline const QString K0052 = QStringLiteral("K0052"); // recognition language (type 0)
inline const QString K0053 = QStringLiteral("K0053"); // translation target (type 0)
inline const QString K0054 = QStringLiteral("K0054"); // caption window switched (type 1)
inline const QString K0055 = QStringLiteral("K0055"); // caption window: font size
inline const QString K0056 = QStringLiteral("K0056"); // caption window: transparency
inline const QString K0057 = QStringLiteral("K0057"); // recognition language (other types)
inline const QString K0058 = QStringLiteral("K0058"); // translation target (type 1)
inline const QString K0059 = QStringLiteral("K0059"); // default recording language
inline const QString K0060 = QStringLiteral("K0060"); // default industry
inline const QString K0061 = QStringLiteral("K0061"); // offline transcription started
inline const QString K0062 = QStringLiteral("K0062");
inline const QString K0063 = QStringLiteral("K0063"); // records moved
inline const QString K0064 = QStringLiteral("K0064"); // record deleted
inline const QString K0065 = QStringLiteral("K0065");
inline const QString K0066 = QStringLiteral("K0066"); // share address copied
inline const QString K0067 = QStringLiteral("K0067");
inline const QString K0068 = QStringLiteral("K0068");
inline const QString K0069 = QStringLiteral("K0069"); // device page: connect
inline const QString K0070 = QStringLiteral("K0070"); // connection dialog: cancel
inline const QString K0071 = QStringLiteral("K0071"); // dongle short-press action
inline const QString K0072 = QStringLiteral("K0072"); // input card: input unavailable
inline const QString K0073 = QStringLiteral("K0073"); // input card action ("Input")
inline const QString K0074 = QStringLiteral("K0074"); // output card warning
inline const QString K0075 = QStringLiteral("K0075"); // input card action (other caption)
inline const QString K0076 = QStringLiteral("K0076"); // input card warning
inline const QString K0077 = QStringLiteral("K0077"); // input card action without headset
inline const QString K0078 = QStringLiteral("K0078");
inline const QString K0079 = QStringLiteral("K0079");
inline const QString K0080 = QStringLiteral("K0080");
inline const QString K0081 = QStringLiteral("K0081");
inline const QString K0082 = QStringLiteral("K0082");
inline const QString K0083 = QStringLiteral("K0083");
inline const QString K0084 = QStringLiteral("K0084"); // caption window switched (other types)
inline const QString K0085 = QStringLiteral("K0085"); // microphone switched (other types)
inline const QString K0086 = QStringLiteral("K0086");
inline const QString K0087 = QStringLiteral("K0087");
inline const QString K0088 = QStringLiteral("K0088"); // advanced settings on
inline const QString K0089 = QStringLiteral("K0089");
inline const QString K0090 = QStringLiteral("K0090");
inline const QString K0091 = QStringLiteral("K0091");
inline const QString K0092 = QStringLiteral("K0092");
inline const QString K0093 = QStringLiteral("K0093"); // record width toggled
inline const QString K0094 = QStringLiteral("K0094"); // material width toggled
inline const QString K0095 = QStringLiteral("K0095");
inline const QString K0096 = QStringLiteral("K0096");
inline const QString K0097 = QStringLiteral("K0097");
inline const QString K0098 = QStringLiteral("K0098"); // translation target (other types)
inline const QString K0099 = QStringLiteral("K0099"); // recording started
} // namespace UsageEvent

namespace UsageEventParam {
inline const QString Choice = QStringLiteral("choice");
inline const QString Enter = QStringLiteral("enter");
inline const QString Font = QStringLiteral("font");
inline const QString Language = QStringLiteral("language");
inline const QString Method = QStringLiteral("method");
inline const QString Mode = QStringLiteral("mode");
inline const QString Name = QStringLiteral("name");
inline const QString Quantities = QStringLiteral("quantities");
inline const QString Quorum = QStringLiteral("quorum");
inline const QString Reason = QStringLiteral("reason");
inline const QString Result = QStringLiteral("result");
inline const QString Sector = QStringLiteral("sector");
inline const QString Speed = QStringLiteral("speed");
inline const QString State = QStringLiteral("state");
inline const QString Transparency = QStringLiteral("transparency");
} // namespace UsageEventParam

// Fixed parameter values, Chinese texts the server expects (this file is UTF-8).
namespace UsageEventValue {
inline const QString On = QStringLiteral("开启"); // on
inline const QString Off = QStringLiteral("关闭"); // off
inline const QString DenoiseOn = QStringLiteral("降噪开"); // noise reduction on
inline const QString TransparencyMode = QStringLiteral("通透模式"); // transparency mode
inline const QString DenoiseOff = QStringLiteral("降噪关"); // noise reduction off
inline const QString Done = QStringLiteral("完成"); // done
inline const QString NotDone = QStringLiteral("取消完成"); // not done
inline const QString Forward = QStringLiteral("前"); // forward
inline const QString Back = QStringLiteral("后"); // back
inline const QString AudioAndText = QStringLiteral("音频+文本"); // audio and text
inline const QString AudioOnly = QStringLiteral("仅音频"); // audio only
inline const QString TextOnly = QStringLiteral("仅文本"); // text only
inline const QString ToggleMicrophone = QStringLiteral("开启/关闭麦克风"); // turn the microphone on or off
inline const QString EndRecording = QStringLiteral("结束录音"); // end the recording
inline const QString ContinueRecording = QStringLiteral("继续录音"); // continue the recording
inline const QString StopRecording = QStringLiteral("停止录音"); // stop the recording
} // namespace UsageEventValue
