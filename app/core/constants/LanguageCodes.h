/*
 * Gives each code text a named constant, in three groups chosen by purpose: transcription,
 * translation and subject area. The texts have no single shape: most languages use two letters,
 * Filipino uses three, and the dialects add a suffix to cn. A text alone does not tell its group,
 * since cn, en and cn_cantonese stand in both language groups. As inline variables, the constants
 * are one object each across the whole program.
 */
#pragma once

#include <QString>

// Codes by which the speech services, the stored settings and the language catalogue
// name languages, Chinese dialects and subject areas. A code used for transcription
// and for translation exists once in each group.

// Transcription languages and Chinese variants.
namespace AsrLanguage {
inline const QString English = QStringLiteral("en");
// The text is cn, not the ISO 639 code zh, so a language code taken from a system locale needs
// mapping first.
inline const QString Chinese = QStringLiteral("cn");
// The underscore belongs to the prefix: cn_hebei starts with it, but plain cn does not and needs a
// test of its own.
inline const QString ChineseVariantPrefix = QStringLiteral("cn_"); // shared by every Chinese variant
// Also starts with the variant prefix, so a prefix test takes this mixed choice for a variant too.
inline const QString ChineseAndEnglish = QStringLiteral("cn_x_en");
inline const QString Cantonese = QStringLiteral("cn_cantonese");
// The four codes below start with this whole text: a prefix test finds the family, an equality
// test only this entry.
inline const QString SouthWestern = QStringLiteral("cn_xinanese"); // family of the four below
inline const QString Sichuan = QStringLiteral("cn_xinanese_sc");
inline const QString Chongqing = QStringLiteral("cn_xinanese_cq");
inline const QString Yunnan = QStringLiteral("cn_xinanese_yn");
inline const QString Guizhou = QStringLiteral("cn_xinanese_gz");
inline const QString Hebei = QStringLiteral("cn_hebei");
inline const QString Tianjin = QStringLiteral("cn_tianjin");
inline const QString Northeastern = QStringLiteral("cn_dongbei");
inline const QString Gansu = QStringLiteral("cn_gansu");
inline const QString Shandong = QStringLiteral("cn_shandong");
inline const QString Taiyuan = QStringLiteral("cn_taiyuan");
// Ends in -ese, unlike cn_hebei or cn_gansu, so a code cannot be built from a place name.
inline const QString Henan = QStringLiteral("cn_henanese");
} // namespace AsrLanguage

// Translation languages.
namespace TranslateLanguage {
inline const QString Arabic = QStringLiteral("ar");
inline const QString Bulgarian = QStringLiteral("bg");
inline const QString Polish = QStringLiteral("pl");
inline const QString Persian = QStringLiteral("fa");
inline const QString German = QStringLiteral("de");
inline const QString Russian = QStringLiteral("ru");
inline const QString French = QStringLiteral("fr");
// Three letters long, so code that cuts a language key to two characters would break it.
inline const QString Filipino = QStringLiteral("fil");
inline const QString Korean = QStringLiteral("ko");
inline const QString Dutch = QStringLiteral("nl");
inline const QString Czech = QStringLiteral("cs");
inline const QString Romanian = QStringLiteral("ro");
inline const QString Malay = QStringLiteral("ms");
inline const QString Bengali = QStringLiteral("bn");
inline const QString Portuguese = QStringLiteral("pt");
inline const QString Japanese = QStringLiteral("ja");
inline const QString Swedish = QStringLiteral("sv");
inline const QString Swahili = QStringLiteral("sw");
inline const QString Tamil = QStringLiteral("ta");
inline const QString Thai = QStringLiteral("th");
inline const QString Turkish = QStringLiteral("tr");
// Shares the cn_ start with the Chinese variants, as Tibetan below does, so a prefix test on
// translation codes matches both.
inline const QString Uyghur = QStringLiteral("cn_uyghur");
inline const QString Urdu = QStringLiteral("ur");
// The language code for Ukrainian, not a country code.
inline const QString Ukrainian = QStringLiteral("uk");
inline const QString Uzbek = QStringLiteral("uz");
inline const QString Spanish = QStringLiteral("es");
inline const QString Greek = QStringLiteral("el");
inline const QString Italian = QStringLiteral("it");
inline const QString Hindi = QStringLiteral("hi");
inline const QString Indonesian = QStringLiteral("id");
inline const QString English = QStringLiteral("en");
inline const QString Vietnamese = QStringLiteral("vi");
inline const QString Cantonese = QStringLiteral("cn_cantonese");
inline const QString Tibetan = QStringLiteral("cn_tibetan");
inline const QString Chinese = QStringLiteral("cn");
} // namespace TranslateLanguage

// Subject areas of a recording.
namespace Industry {
inline const QString General = QString();
// Names and texts differ in this group, as with Law and court or PublicService and gov, so compare
// with the constant, not with its name.
inline const QString Law = QStringLiteral("court");
inline const QString Education = QStringLiteral("edu");
inline const QString Finance = QStringLiteral("finance");
inline const QString Healthcare = QStringLiteral("medical");
inline const QString Technology = QStringLiteral("tech");
inline const QString PublicService = QStringLiteral("gov");
inline const QString Enterprise = QStringLiteral("com");
inline const QString ECommerce = QStringLiteral("ecom");
inline const QString Lifestyle = QStringLiteral("life");
} // namespace Industry
