#pragma once

#include <QLabel>

class QMouseEvent;

// The rich-text label of one live transcript paragraph. A press is reported before the
// label starts its selection; a release reports the selection (start, inclusive end and
// text) when there is one, then whether there was one, and the label's own release
// handling is skipped so the selection stays for the page's menu. GUI thread only.
class RecordingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit RecordingLabel(QWidget *parent = nullptr);

    int paragraphIndex() const { return m_paragraphIndex; }
    void setParagraphIndex(int index) { m_paragraphIndex = index; }

signals:
    void sg_press();
    void sg_release(bool selection);
    void sg_selection(int index, int start, int end, QString selection);
    // The label's font changed: the height it was fitted to no longer holds its text.
    void sg_fontChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_paragraphIndex = 0;
};
