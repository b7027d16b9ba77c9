/*
 * Turns the transcript's paragraphs into the text, font family and update flag of the caption and
 * translation lines. Calls and recordings with speaker identification show the last paragraph
 * behind a speaker label; everything else shows up to three closing paragraphs with the newest
 * sentence kept apart. Nothing is remembered between calls, so each result comes from the Input
 * alone.
 */
#include "ui/suspend/CaptionLayout.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace CaptionLayout {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SuspendView", text);
}

bool needsAlternative(const QString &language)
{
    return language == QLatin1String("el") || language == QLatin1String("ru");
}

// Falls through from the most certain label to the least: in a call "mic" is the user and any
// other source the counterpart. With speaker identification on, a call's other sources go on to
// ROLENAME, and without a name to "Speaker 1:".
QString label(const SentenceEntity &sentence, const Input &input)
{
    if (input.recordType == 0) {
        if (sentence.SOURCE == QLatin1String("mic"))
            return tr("Me :");
        if (!input.roleAuto)
            return tr("Counterpart:");
    }
    if (!sentence.ROLENAME.isEmpty())
        return sentence.ROLENAME + tr(":");
    return tr("Speaker 1:");
}

Texts labelled(const Input &input)
{
    Texts texts;
    const TranscriptParagraphs &paragraphs = *input.paragraphs;
    if (paragraphs.isEmpty() || paragraphs.last().isEmpty())
        return texts;
    const TranscriptParagraph &last = paragraphs.last();
    // The newest sentence labels the whole paragraph; the check above guarantees that there is
    // one.
    const QString tag = label(*last.last(), input);
    bool captionAlt = false;
    bool translationAlt = false;
    texts.caption.text = tag;
    texts.translation.text = tag;
    for (const SentenceEntity *sentence : last) {
        texts.caption.text += sentence->CONTENT;
        texts.translation.text += sentence->TRANSLATION;
        // One Greek or Russian sentence is enough to switch the whole line to the alternative
        // family.
        captionAlt = captionAlt || needsAlternative(sentence->SRCLANGUAGE);
        translationAlt = translationAlt || needsAlternative(sentence->TARLANGUAGE);
    }
    texts.caption.update = true;
    texts.caption.family = captionAlt ? alternativeFamily() : input.defaultFamily;
    texts.translation.update = input.withTranslation;
    texts.translation.family = translationAlt ? alternativeFamily() : input.defaultFamily;
    return texts;
}

Texts paragraphMode(const Input &input)
{
    Texts texts;
    const TranscriptParagraphs &paragraphs = *input.paragraphs;
    const int count = paragraphs.size();
    bool captionAlt = false;
    bool translationAlt = false;
    // Five paragraphs give the indexes 2, 3 and 4, two give 0 and 1. With none the loop is skipped
    // and the lines go out empty but marked for update, which clears them.
    for (int p = count - qMin(count, 3); p < count; ++p) {
        const TranscriptParagraph &paragraph = paragraphs.at(p);
        for (int s = 0; s < paragraph.size(); ++s) {
            const SentenceEntity *sentence = paragraph.at(s);
            captionAlt = captionAlt || needsAlternative(sentence->SRCLANGUAGE);
            translationAlt = translationAlt || needsAlternative(sentence->TARLANGUAGE);
            // The newest sentence goes into newest alone; adding it to text as well would show it
            // twice.
            if (p == count - 1 && s == paragraph.size() - 1) {
                texts.caption.newest = sentence->CONTENT;
                texts.translation.newest = sentence->TRANSLATION;
                break;
            }
            texts.caption.text += sentence->CONTENT;
            if (input.withTranslation)
                texts.translation.text += sentence->TRANSLATION;
        }
        texts.caption.text += QLatin1Char('\n');
    }
    texts.caption.update = true;
    texts.caption.family = captionAlt ? alternativeFamily() : input.defaultFamily;
    texts.translation.update = input.withTranslation;
    texts.translation.family = translationAlt ? alternativeFamily() : input.defaultFamily;
    return texts;
}

} // namespace

QString alternativeFamily()
{
    return QStringLiteral("Arial");
}

QString defaultFamily()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(0);
    return families.isEmpty() ? QStringLiteral("OPPOSans") : families.first();
}

Texts build(const Input &input)
{
    // Both update flags stay false here, so the window keeps what it shows.
    if (!input.paragraphs)
        return Texts();
    if (input.recordType == 0 || input.roleAuto)
        return labelled(input);
    return paragraphMode(input);
}

} // namespace CaptionLayout
