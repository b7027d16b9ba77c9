/*
 * Numbers the messages sent on the live-share websocket and the replies that come back.
 * LivingMessage writes the first enum's values into "logic_id"; LivingReply compares a parsed
 * reply against both. The enums are unscoped, so their values turn into int without a cast.
 */
#pragma once

// The message kinds ("logic_id") and reply codes ("code") of the transcription
// service's live-share websocket.
namespace LivingConstantsNamespace {

enum EPSocketEngineLog {
    EPSocketEngineLogicHeartbeat = 1,
    EPSocketEngineLogicAuth = 2,
    EPSocketEngineSingleSend = 3,
    EPSocketEngineStop = 4,
    EPSocketEngineShareLink = 5,
    EPSocketEngineLogicAIDialogue = 13,
    EPSocketEngineLogicAIDialogueClear = 14,
    EPSocketEngineLogicResponsMsgSync = 15,
    EPSocketEngineLogicLogUpload = 16,
    EPSocketEngineLogicEvaluate = 17,
    EPSocketEngineLogicClearContext = 18,
    EPSocketEngineLogicGenerate = 19,
    EPSocketEngineLogicLiveShareBatch = 100,
    EPSocketEngineLogicLiveShareSingle = 101,
    EPSocketEngineLogicLiveShareEnd = 102,
    EPSocketEngineLogicLiveShareStart = 109,
};

// The two ranges overlap: 100 is EPSocketEngineLogicLiveShareBatch above and
// EPSocketEngineNeedAuthCode here. LivingReply::is takes two ints, kind first, so swapped
// arguments still compile. The -1 is what LivingReply::parse stores for a reply without a usable
// code.
enum EPSocketEngine {
    EPSocketEngineNoMessageCode = -1,
    EPSocketEngineNeedAuthCode = 100,
    EPSocketEngineAuthFaildCode = 101,
    EPSocketEngineSuccessCode = 200,
    EPSocketEngineRestartCode = 500,
    EPSocketEngineCloseCode = 1000,
    EPSocketEngineParamCode = 1001,
    EPSocketEngineNoRecordCode = 1020,
    EPSocketEngineAIRetryCode = 1021,
    EPSocketEngineAIReSendCode = 1022,
    EPSocketEngineProblemCode = 1023,
    EPSocketEngineAIEndCode = 1024,
    EPSocketEngineRebuildCode = 1025,
    EPSocketEngineNoHistoryCode = 1026,
    EPSocketEngineNoDialogCode = 1027,
    EPSocketEngineUpperLimitCode = 1028,
    EPSocketEngineDataChangeCode = 1029,
    EPSocketEngineLiveShareNoDataCode = 1030,
    EPSocketEngineLiveLocalErrorCode = 10000,
};

} // namespace LivingConstantsNamespace
