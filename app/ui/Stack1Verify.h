#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class LoginBackButton;
class QLabel;
class QPushButton;
class loginBaseFocusQLineEdit;

// The page on which the user types the six-digit code the cloud sent to a phone or an
// e-mail address. It never talks to the cloud: it reports the complete code (sg_loging), a
// click on the resend button (sg_tryAginCode) and back (sg_black); its owner sets m_account
// and m_bNewAccount, starts and stops the resend countdown and shows the sent-to text.
// The code is never logged. GUI thread only.
class Stack1Verify : public QWidget
{
    Q_OBJECT
public:
    explicit Stack1Verify(QWidget *parent = nullptr);

    // Empties the six boxes and puts the focus on the first.
    void clearCode();
    // Counts down from 60 on the resend button, one tick per interval; a countdown already
    // running is replaced, so the count never runs twice as fast.
    void startCountdown();
    // Stops the ticks; the button keeps what the last tick gave it.
    void stopCountdown();
    // The countdown's tick, DefaultTickMs unless a test shortens it.
    void setTickInterval(int ms) { m_tickMs = ms; }
    int tickInterval() const { return m_tickMs; }
    // True from startCountdown until the countdown ran out or was stopped.
    bool isCountingDown() const { return m_timerId != 0; }

    static constexpr int DefaultTickMs = 1000;

    QString m_account; // "+", the calling code filled to four digits and the number; or an address
    LoginBackButton *m_backWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    bool m_bNewAccount = true;
    QPushButton *m_resendButton = nullptr;

signals:
    void sg_tryAginCode();
    void sg_loging(QString code);
    void sg_black();

public slots:
    void on_verityCodeSend(bool isPhone);
    void on_black(int index);

protected:
    // Return and Enter stop here: they neither send nor resend anything.
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void onBoxChanged(int index, const QString &text);
    void checkEnterOver();

    QString m_activeButtonStyle;
    QString m_inactiveButtonStyle;
    QVector<loginBaseFocusQLineEdit *> m_boxes;
    QLabel *m_tipLabel = nullptr;
    QLabel *m_spamLabel = nullptr;
    int m_timerId = 0;
    int m_countdown = 5;
    int m_tickMs = DefaultTickMs;
};
