#pragma once

#include "core/util/Singleton.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

class PromptToneFetcher;

// The program's application object: installs the crash-dump handler, registers the fonts and
// sets the application font for the interface language, opens the database, and shows the
// sign-in page or, with a still valid stored sign-in, runs the sign-in completion (onLoginIn),
// which a LoginEvent posted here runs again. Relays the single-instance application's
// sg_show to the main window. One per process (instance()); GUI thread only.
class App : public QObject
{
    Q_OBJECT
public:
    static App *instance();
    ~App() override;

    // The start sequence; called once by main. Neither argument is used.
    void Run(int argc, char *argv[]);

    // The interface font's resource for a "current_language" text (compared case-sensitively).
    static QString interfaceFontPath(const QString &language);
    // The resource fonts registered after the interface font, in order.
    static QStringList resourceFontPaths();
    // The application font's families: the interface font's first family when it has one,
    // then "Noto Sans Javanese" and "Arial".
    static QStringList fontFamilies(const QStringList &interfaceFamilies);
    // Registers the interface font of the language and the resource fonts, and returns the
    // application font made of them (the default font's size); Run sets it.
    static QFont loadFonts(const QString &language);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sg_show();

public slots:
    void onExitApp();
    void onLoginIn();

    // Ends what the sign-in completion left running (the prompt-tone fetch); called by the
    // shut-down before the application object goes.
    void teardown();

private:
    friend class Singleton<App>;
    App();

    // Switches screens through the presenter manager and ties sg_show to the main window.
    void showView(const QString &name, const QString &parent);

    PromptToneFetcher *m_promptTone = nullptr; // child
};
