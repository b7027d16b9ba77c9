#pragma once

#include <QDialog>

class QLabel;

// The box the toast shows: one line of light plain text on a rounded coloured
// container. A tool-tip window, so that showing it never takes the activation or the
// keyboard focus; it never keeps the program running.
class ToastDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ToastDlg(QWidget *parent = nullptr);

    // Colour by type (0 neutral, 1 success, any other error) and the text.
    void setMessage(int type, const QString &text);
    QString text() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Without a compositor the translucent margin around the container is drawn black: the
    // window is then cut to the container's rounded shape.
    void updateShape();

    QWidget *m_container = nullptr;
    QLabel *m_label = nullptr;
};
