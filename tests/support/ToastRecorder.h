#pragma once

#include "core/toast/ToastSink.h"

#include <QPair>
#include <QStringList>

// Records every toast while it lives, in place of the UI shell's sink.
class ToastRecorder : public ToastSink
{
public:
    ToastRecorder();
    ~ToastRecorder() override;
    ToastRecorder(const ToastRecorder &) = delete;
    ToastRecorder &operator=(const ToastRecorder &) = delete;

    void toast(int type, const QString &text) override;

    // "<type> <text>" per toast, in order.
    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    ToastSink *m_previous; // not owned
    QStringList m_lines;
};
