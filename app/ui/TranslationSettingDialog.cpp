/*
 * Lets the user choose a translation language from recommended chips, a full list or search
 * results, all of which end in pick. In normal mode the choice is stored in ConfigModel; in
 * temporary mode it is only emitted to the opener. A callback registered with ConfigModel refills
 * the views when the language list changes, after which the current language is marked again. The
 * search results float over the panel and are placed by hand under the search box.
 */
#include "ui/TranslationSettingDialog.h"

#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "ui/BaseSearchlanguagebtn.h"
#include "ui/LanguageSearchBox.h"
#include "ui/RecordAllView.h"
#include "ui/RecordRecommendView.h"
#include "ui/recordlanguageserachview.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr int kTranslationPanelWidth = 557;
constexpr int kTranslationMaxRecent = 6;

} // namespace

TranslationSettingDialog::TranslationSettingDialog(QWidget *parent) : TranslationSettingDialog(false, QString(), parent) {}

// Both members are set before initWidget runs, because its first fill of the lists already reads
// them. The current language is used in temporary mode only.
TranslationSettingDialog::TranslationSettingDialog(bool temporary, QString currentLanguage, QWidget *parent)
    : BasePopupDialog(parent), m_temporary(temporary), m_currentLanguage(std::move(currentLanguage))
{
    initWidget();
}

TranslationSettingDialog::~TranslationSettingDialog()
{
    // The callback registered in initWidget captures this, so it must not outlive the dialog.
    ConfigModel::instance()->unRegisterPropertyID(this, -1);
}

void TranslationSettingDialog::getView() {}

void TranslationSettingDialog::initWidget()
{
    // A second run would build the widgets, connections and registration again.
    if (m_built)
        return;
    m_built = true;
    // The dialog itself spans the window behind the dimming; the panel is what stays within 754.
    root->setMaximumHeight(754);
    root->setFixedWidth(kTranslationPanelWidth);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *title = new QLabel(tr("Please select the translation language"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_18_m"));
    title->setStyleSheet(QStringLiteral("QLabel{color: #111111;}"));
    column->addWidget(title);

    auto *separator = new QLabel(root);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedHeight(2);
    separator->setScaledContents(true);
    separator->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/split_Line.png")));
    column->addWidget(separator);

    auto *searchBox = new LanguageSearchBox(root);
    m_searchBox = searchBox;
    m_searchField = searchBox->field();
    m_clear = searchBox->clearButton();
    column->addWidget(m_searchBox);

    auto *scroll = new QScrollArea(root);
    scroll->setObjectName(QStringLiteral("languageLists"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background: transparent; border: none;}"));
    scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(485);
    // 557 less the column's two 24 px margins: 509.
    const int listWidth = kTranslationPanelWidth - 48;
    scroll->setMaximumWidth(listWidth);
    scroll->setWidgetResizable(true);
    auto *lists = new QWidget;
    lists->setObjectName(QStringLiteral("listsWidget"));
    lists->setMaximumWidth(listWidth);
    lists->resize(listWidth, lists->height());
    auto *stack = new QVBoxLayout(lists);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(32);
    m_recommend = new RecordRecommendView(lists, tr("Recommended languages"), RecommendedBtn);
    m_all = new RecordAllView(lists);
    stack->addWidget(m_recommend);
    stack->addWidget(m_all);
    // The scroll area takes ownership of lists, which was created without a parent.
    scroll->setWidget(lists);
    column->addWidget(scroll, 1);

    // A child of the dialog, not of root, so the results take no part in the panel's layout and
    // can lie over it.
    m_searchView = new recordlanguageserachview(this);
    m_searchView->setWindowFlags(m_searchView->windowFlags() | Qt::FramelessWindowHint);
    m_searchView->hide();

    // The dialog filters its own presses and those on the search field; both are needed to hide or
    // reopen the results.
    installEventFilter(this);
    m_searchField->installEventFilter(this);
    connect(m_searchField, &QLineEdit::textChanged, this, &TranslationSettingDialog::onSearchText);
    connect(m_clear, &QPushButton::clicked, m_searchField, &QLineEdit::clear);
    connect(m_recommend, &RecordRecommendView::buttonInfo, this, [this](const MoreLanguageInfo &info) { pick(info, false); });
    connect(m_all, &RecordAllView::sendbtninfo, this, [this](const MoreLanguageInfo &info) { pick(info, false); });
    connect(m_searchView, &recordlanguageserachview::sendbtninfo, this,
            [this](const MoreLanguageInfo &info) { pick(info, true); });

    // A direct first fill, so the lists do not depend on a later change of the catalogue.
    updateLanguageLists();
    ConfigModel::instance()->registerPropertyID(
        ConfigNamespace::LANGUAGE_BASE_LIST, this,
        QVariant::fromValue(ConfigModel::LanguageBaseListCallback([this](NewLanguageListEntiy &) { updateLanguageLists(); })));
}

// Runs at construction and again from the ConfigModel callback. The full list and the search view
// get the same languages, so a search finds what the full list offers. Marking comes last because
// it works on the chips just filled in.
void TranslationSettingDialog::updateLanguageLists()
{
    const NewLanguageListEntiy &catalogue = ConfigModel::instance()->languageBaseList();
    m_recommend->addLanguageButtons(catalogue.transSuggestLanguages);
    m_all->addLanguageButtons(catalogue.transAllLanguages);
    m_searchView->addLanguageButtons(catalogue.transAllLanguages);
    // Temporary mode shows the record's own language, the normal mode the configured one.
    const QString key = m_temporary ? m_currentLanguage : ConfigModel::instance()->translateLanguage().key;
    if (!key.isEmpty())
        markLanguage(key);
}

// The matching recommended chip supplies the complete entry that the other two views need to
// select the same language; the key alone is not enough for them.
void TranslationSettingDialog::markLanguage(const QString &lang)
{
    BaseSearchlanguagebtn *current = nullptr;
    for (BaseSearchlanguagebtn *chip : m_recommend->chips()) {
        if (chip->info().lang == lang)
            current = chip;
        else
            chip->setNormal(true);
    }
    if (!current)
        return;
    m_all->clearChecks();
    current->setCurrent();
    m_all->selectLanguage(current->info(), false);
    m_searchView->selectLanguage(current->info(), false);
}

void TranslationSettingDialog::pick(const MoreLanguageInfo &entry, bool fromSearch)
{
    LanguageListEntiy language;
    language.key = entry.lang;
    language.tc = entry.name;
    // A search pick in temporary mode is the one case that leaves the recent languages alone.
    if (!(m_temporary && fromSearch)) {
        // Newest first, so when a seventh entry comes in, the oldest one drops off the end.
        m_recent.prepend(entry);
        if (m_recent.size() > kTranslationMaxRecent)
            m_recent.removeLast();
        m_recommend->updateRecommendLang(m_recent, true);
    }
    // The configuration stays untouched here, and the marks are not updated since the dialog
    // closes at once.
    if (m_temporary) {
        emit sg_temporayLanguage(language);
        closePop();
        return;
    }
    ConfigModel::instance()->setTranslateLanguage(language);
    // Comes after updateRecommendLang, so the marks go to the chips the row holds now.
    for (BaseSearchlanguagebtn *chip : m_recommend->chips()) {
        if (chip->info().lang == entry.lang)
            chip->setCurrent();
        else
            chip->setNormal(true);
    }
    m_all->selectLanguage(entry, false);
    m_searchView->selectLanguage(entry, false);
    // Clearing fires textChanged, and onSearchText then hides the results.
    if (fromSearch)
        m_searchField->clear();
    closePop();
}

void TranslationSettingDialog::closePop()
{
    // Emitted first, so directly connected listeners run before the base class closes the pop-up.
    emit sg_onclosePop();
    BasePopupDialog::closePop();
}

void TranslationSettingDialog::placeSearchPopup()
{
    // The point is 6 px below the search box in the box's own coordinates, (0, 46) for a box 40
    // high. mapTo turns it into dialog coordinates, which a child of the dialog is moved in.
    m_searchView->move(m_searchBox->mapTo(this, QPoint(0, m_searchBox->height() + 6)));
    // Without this, sibling widgets such as the panel could cover the results.
    m_searchView->raise();
}

// Places the results anew on each change, so they follow the search box if it has moved. An empty
// text ends with them hidden, whether it was deleted by hand or cleared by the button.
void TranslationSettingDialog::onSearchText(const QString &text)
{
    placeSearchPopup();
    m_searchView->show();
    if (!text.isEmpty())
        m_searchView->search(text);
    else
        m_searchView->hide();
}

bool TranslationSettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == m_searchField || watched == this)) {
        // Hidden for both targets first; a press on the field then brings the results back if it
        // still holds text, with the search run again on that text.
        m_searchView->hide();
        if (watched == m_searchField) {
            placeSearchPopup();
            if (!m_searchField->text().isEmpty()) {
                m_searchView->search(m_searchField->text());
                m_searchView->show();
            }
        }
    }
    // Not the base's filter: a press outside the panel only hides the results.
    return QObject::eventFilter(watched, event);
}
