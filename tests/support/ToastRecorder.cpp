/*
 * Takes the installed sink's place on construction and puts the former one back on destruction.
 */
#include "support/ToastRecorder.h"

ToastRecorder::ToastRecorder() : m_previous(ToastSink::installed())
{
    ToastSink::install(this);
}

ToastRecorder::~ToastRecorder()
{
    ToastSink::install(m_previous);
}

void ToastRecorder::toast(int type, const QString &text)
{
    m_lines << QStringLiteral("%1 %2").arg(type).arg(text);
}
