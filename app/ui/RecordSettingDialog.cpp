/*
 * Builds the language picker and keeps its views in step while the user chooses. getView fills the
 * lists from the catalogue and applies the languages found in m_opening. Clicks in the two chip
 * blocks, the full list and the search popup meet in choose, which splits by m_multiple: a single
 * pick is saved and closes the dialog, while a multiple pick goes to m_select, whose signals then
 * update the other views. m_current and the record of m_select are kept apart, so changing tabs
 * loses neither choice. Both modes end in saveConfig, which needs m_recent and the choice to be up
 * to date before it runs.
 */
#include "ui/RecordSettingDialog.h"

#include "account/LanguageCache.h"
#include "config/ConfigModel.h"
#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "ui/BaseAllLanguageBtn.h"
#include "ui/BaseSearchlanguagebtn.h"
#include "ui/LanguageSearchBox.h"
#include "ui/MoreLanguageTipView.h"
#include "ui/RecordAllView.h"
#include "ui/RecordRecommendView.h"
#include "ui/SelectBtnView.h"
#include "ui/recordlanguageserachview.h"

#include <QBoxLayout>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

constexpr int kRecordSettingPanelWidth = 557;
constexpr int kRecordSettingMaxRecent = 6;
// The value "1" under this settings key means the tip about multiple languages has been shown.
const char *const kRecordSettingTipKey = "more_asr_tip_dialog";

QString recordSettingTabLook(bool selected)
{
    return QStringLiteral("QPushButton{%1 border: none; border-radius: 4px; padding: 6px 10px;}")
        .arg(selected ? QStringLiteral("color: #F4F4F4; background: #086DE6;")
                      : QStringLiteral("color: rgba(0, 0, 0, 0.64); background: transparent;"));
}

// The hover colour is the same in both states; only the resting background depends on enabled.
QString recordSettingOkLook(bool enabled)
{
    return QStringLiteral("QPushButton{color: rgb(244, 244, 244); font-size: 13px; background: %1; border: none; "
                          "border-radius: 6px;}QPushButton:hover{background: rgb(6, 90, 190);}")
        .arg(enabled ? QStringLiteral("rgb(8, 109, 230)") : QStringLiteral("rgb(8, 109, 180)"));
}

} // namespace

RecordSettingDialog::RecordSettingDialog(QWidget *parent) : RecordSettingDialog(0, false, parent) {}

RecordSettingDialog::RecordSettingDialog(int type, QWidget *parent) : RecordSettingDialog(type, false, parent) {}

// The other constructors end here. Widgets are built and connected at once, but the lists get
// their entries only from getView.
RecordSettingDialog::RecordSettingDialog(int type, bool detail, QWidget *parent)
    : BasePopupDialog(parent), m_type(static_cast<qint8>(type)), m_detail(detail)
{
    initWidget();
}

RecordSettingDialog::~RecordSettingDialog() = default;

void RecordSettingDialog::initWidget()
{
    // A second run would put another set of widgets on root and connect a second set of handlers,
    // and initWidget is public.
    if (m_initialised)
        return;
    m_initialised = true;
    const NewLanguageListEntiy &catalogue = ConfigModel::instance()->languageBaseList();

    root->setFixedWidth(kRecordSettingPanelWidth);
    // A parent 700 px high gives a panel of 684 px. One lower than 16 px gives 0, because Qt does
    // not accept negative sizes. Without a parent the height is left open.
    if (parentWidget())
        root->setFixedHeight(std::max(0, parentWidget()->height() - 16));
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *title = new QLabel(tr("Please select the transcription language"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(32);
    title->setProperty("class", QStringLiteral("t_18_m"));
    title->setStyleSheet(QStringLiteral("QLabel{color: #111111;}"));
    column->addWidget(title);

    auto *tabs = new QWidget(root);
    tabs->setObjectName(QStringLiteral("tab"));
    tabs->setAttribute(Qt::WA_StyledBackground);
    tabs->setStyleSheet(QStringLiteral("QWidget#tab{background: rgba(0, 0, 0, 0.08); border-radius: 7px;}"));
    tabs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(3, 3, 3, 3);
    tabRow->setSpacing(8);
    m_singleTab = new QPushButton(tr("Single language"), tabs);
    m_singleTab->setObjectName(QStringLiteral("singleTab"));
    // onMultipleTab reads the same beta flag to decide whether a tip may come before the switch.
    m_multipleTab = new QPushButton(catalogue.beta != 0 ? tr("Multiple languages(Beta)") : tr("Multiple languages"), tabs);
    m_multipleTab->setObjectName(QStringLiteral("multipleTab"));
    for (QPushButton *tab : {m_singleTab, m_multipleTab}) {
        tab->setProperty("class", QStringLiteral("t_14"));
        tab->setContentsMargins(10, 6, 10, 6);
        QFont font = tab->font();
        font.setPointSize(14);
        tab->setFont(font);
        tabRow->addWidget(tab);
    }
    column->addWidget(tabs, 0, Qt::AlignLeft);
    // Matches the initial m_multiple, which is false.
    setTabLooks(false);

    auto *separator = new QLabel(root);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedHeight(2);
    separator->setScaledContents(true);
    separator->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/deviceView/split_Line.png")));
    column->addWidget(separator);

    m_select = new SelectBtnView(root);
    // Stays hidden until a chip is placed or a choice of several languages is restored.
    m_select->hide();
    column->addWidget(m_select);

    auto *searchBox = new LanguageSearchBox(root);
    m_searchBox = searchBox;
    m_searchField = searchBox->field();
    m_clear = searchBox->clearButton();
    column->addWidget(m_searchBox);

    m_scroll = new QScrollArea(root);
    m_scroll->setObjectName(QStringLiteral("languageLists"));
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background: transparent; border: none;}"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both scroll bars are hidden, but the mouse wheel still scrolls the lists.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(999);
    // The column has margins of 24 px on both sides, so 557 - 48 leaves 509 px for the lists.
    const int listWidth = kRecordSettingPanelWidth - 48;
    m_scroll->setMaximumWidth(listWidth);
    auto *lists = new QWidget;
    lists->setObjectName(QStringLiteral("listsWidget"));
    lists->setMaximumWidth(listWidth);
    lists->resize(listWidth, lists->height());
    auto *stack = new QVBoxLayout(lists);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(32);
    m_recommend = new RecordRecommendView(lists, tr("Recommended languages"), RecommendedBtn);
    m_variants = new RecordRecommendView(lists, tr("Language variants"), VariantBtn);
    m_all = new RecordAllView(lists);
    stack->addWidget(m_recommend);
    stack->addWidget(m_variants);
    stack->addWidget(m_all);
    // Takes up the spare height, so the blocks stay at the top when the variants are hidden.
    stack->addStretch();
    // The scroll area becomes the owner of lists, which was created without a parent.
    m_scroll->setWidget(lists);
    column->addWidget(m_scroll, 1);

    m_buttonRow = new QFrame(root);
    m_buttonRow->setObjectName(QStringLiteral("buttonRow"));
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(16);
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), m_buttonRow);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setFixedHeight(32);
    m_cancel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_cancel->setContentsMargins(12, 7, 12, 7);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton{color: rgb(17, 17, 17); font-size: 13px; background: transparent; "
                                           "border: 1px solid rgba(0, 0, 0, 0.12); border-radius: 6px; padding: 7px "
                                           "12px;}QPushButton:hover{background: rgba(0, 0, 0, 0.04);}"));
    m_ok = new QPushButton(tr("OK"), m_buttonRow);
    m_ok->setObjectName(QStringLiteral("okButton"));
    // Becomes usable through setOkEnabled, called when m_select reports a change or when a
    // restored choice has at least one chip.
    m_ok->setEnabled(false);
    m_ok->setFixedHeight(32);
    m_ok->setMinimumWidth(50);
    m_ok->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    m_ok->setStyleSheet(recordSettingOkLook(true));
    buttons->addWidget(m_cancel, 0, Qt::AlignRight);
    buttons->addWidget(m_ok, 0, Qt::AlignRight);
    m_buttonRow->hide();
    column->addWidget(m_buttonRow);
    column->addSpacerItem(new QSpacerItem(0, 0));

    // A child of the dialog and not part of the column, so it can float over the lists. No layout
    // moves it; placeSearchPopup has to.
    m_searchView = new recordlanguageserachview(this);
    m_searchView->setWindowFlags(m_searchView->windowFlags() | Qt::FramelessWindowHint);
    m_searchView->hide();

    // The dialog watches itself as well as the field, so that eventFilter can hide the popup on a
    // press elsewhere.
    installEventFilter(this);
    m_searchField->installEventFilter(this);

    connect(m_singleTab, &QPushButton::clicked, this, &RecordSettingDialog::onSingleTab);
    connect(m_multipleTab, &QPushButton::clicked, this, &RecordSettingDialog::onMultipleTab);
    connect(m_recommend, &RecordRecommendView::buttonInfo, this,
            [this](const MoreLanguageInfo &info) { choose(info, RecommendedBtn, Source::Recommended); });
    connect(m_variants, &RecordRecommendView::buttonInfo, this,
            [this](const MoreLanguageInfo &info) { choose(info, VariantBtn, Source::Variants); });
    connect(m_all, &RecordAllView::sendbtninfo, this,
            [this](const MoreLanguageInfo &info) { choose(info, AllListBtn, Source::All); });
    // The popup passes the same button kind as the full list; only Source tells the two apart, and
    // chooseSingle needs that to clear the search text.
    connect(m_searchView, &recordlanguageserachview::sendbtninfo, this,
            [this](const MoreLanguageInfo &info) { choose(info, AllListBtn, Source::Search); });
    // The other views follow these two signals and not the click, so they show what m_select
    // reports as placed or removed.
    connect(m_select, &SelectBtnView::addbtnOK, this, [this](const MoreLanguageInfo &info, BtnType) { onAdded(info); });
    connect(m_select, &SelectBtnView::removetnOK, this, [this](const MoreLanguageInfo &info, BtnType) { onRemoved(info); });
    connect(m_select, &SelectBtnView::openMoreLangUage, this, &RecordSettingDialog::setOkEnabled);
    connect(m_searchField, &QLineEdit::textChanged, this, &RecordSettingDialog::onSearchText);
    connect(m_clear, &QPushButton::clicked, m_searchField, &QLineEdit::clear);
    connect(m_cancel, &QPushButton::clicked, this, &RecordSettingDialog::closePop);
    // The recent list must be filled before saveConfig, which hands it to the recommended block.
    // Each language is prepended, so a record of A, B, C leaves m_recent starting with C, B, A.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        for (const SelectBtnView::Placed &placed : m_select->record())
            addRecentLanguage(placed.first->info());
        saveConfig();
    });
}

void RecordSettingDialog::getView()
{
    newloadLanguages();
    // The popup is the context object, so Qt drops the call if the dialog, and with it this child,
    // is deleted within the delay.
    QTimer::singleShot(10, m_searchView, [this] { fillSearchRows(); });
}

// Creates the popup's rows and then checks those of the opening languages. It has to do this
// itself, because the rows are not yet filled when newloadLanguages marks the other views.
void RecordSettingDialog::fillSearchRows()
{
    m_searchView->addLanguageButtons(ConfigModel::instance()->languageBaseList().transferAllLanguages);
    int checked = 0;
    for (BaseAllLanguageBtn *row : m_searchView->rows()) {
        // Ends the walk once as many rows are checked as there are opening languages. With two
        // languages the loop stops after the second match; with an empty m_opening it stops at the
        // first row.
        if (checked >= m_opening.size())
            break;
        for (const MoreLanguageInfo &entry : qAsConst(m_opening)) {
            if (row->info().lang == entry.lang) {
                row->setChecked(true);
                ++checked;
                break;
            }
        }
    }
}

// Works in two steps: it fills the views, then reads m_opening from the source that fits the type
// and applies it by its size. Two or more entries open the dialog in multiple mode, one is shown
// as the current language, and none leaves everything unmarked.
void RecordSettingDialog::newloadLanguages()
{
    const NewLanguageListEntiy &catalogue = ConfigModel::instance()->languageBaseList();
    m_recommend->addLanguageButtons(catalogue.transferSuggestLanguages);
    m_variants->addLanguageButtons(catalogue.transferSameLanguages);
    m_all->addLanguageButtons(catalogue.transferAllLanguages);
    // Gets the full list, since the restored codes are looked up through findButton below and may
    // belong to any language.
    m_select->addLanguageButtons(catalogue.transferAllLanguages);
    if (catalogue.transferSameLanguages.isEmpty()) {
        m_variants->hide();
        LOG_LINE(QStringLiteral("No same_languagesList"));
    } else {
        m_variants->show();
    }

    // The early return below relies on this: the detail variant leaves m_opening empty, so
    // fillSearchRows checks nothing either.
    m_opening.clear();
    if (m_detail) {
        LOG_LINE(QStringLiteral("load languages detail"));
        return;
    }
    if (m_type != 0) {
        m_opening = ConfigModel::instance()->recordLanguages();
        LOG_LINE(QStringLiteral("load languages temp"));
    } else {
        // A file that cannot be opened or parsed leaves m_opening empty, and the dialog then opens
        // with nothing chosen.
        QFile file(LanguageCache::cacheFile("asr_curr_lang"));
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
            if (error.error == QJsonParseError::NoError) {
                // If the document holds an object instead of an array, array() is empty. Elements
                // that are not objects are skipped.
                for (const QJsonValue &value : document.array())
                    if (value.isObject())
                        m_opening.append(MoreLanguageInfo::fromJson(value.toObject()));
            }
            LOG_LINE(QStringLiteral("load language json=%1 len=%2 err=%3")
                         .arg(text)
                         .arg(m_opening.size())
                         .arg(error.errorString()));
        }
    }

    if (m_opening.size() >= 2) {
        int placed = 0;
        for (const MoreLanguageInfo &entry : qAsConst(m_opening)) {
            // The saved entry supplies only its code; the views are marked with the chip's own
            // info, which comes from the catalogue.
            BaseSearchlanguagebtn *chip = m_select->findButton(entry.lang, true);
            if (!chip)
                continue;
            ++placed;
            m_all->selectLanguage(chip->info(), true);
            m_recommend->selectLanguage(chip->info(), AllListBtn);
            m_variants->selectLanguage(chip->info(), AllListBtn);
        }
        m_buttonRow->show();
        m_select->show();
        // Codes the catalogue lacks give no chip; OK needs at least one.
        setOkEnabled(placed > 0);
        // Set here and not through onMultipleTab, so restoring a choice does not bring up the beta
        // tip.
        m_multiple = true;
        setTabLooks(true);
        LOG_LINE(QStringLiteral("load language len=%1").arg(m_opening.size()));
    } else if (m_opening.size() == 1) {
        // m_current is set directly because chooseSingle would save and close the dialog while it
        // is opening. An unknown code gives no chip and leaves m_current empty.
        if (BaseSearchlanguagebtn *chip = m_select->findButton(m_opening.first().lang, false)) {
            m_current = chip->info();
            showCurrentLanguage();
        }
    } else {
        LOG_LINE(QStringLiteral("load languages over"));
    }
}

// Marks m_current wherever it appears: in the full list, the search rows and both chip blocks.
// During opening the search rows are still to come, and fillSearchRows checks the right one later.
void RecordSettingDialog::showCurrentLanguage()
{
    if (m_current.lang.isEmpty())
        return;
    for (const QList<BaseAllLanguageBtn *> *rows : {&m_all->rows(), &m_searchView->rows()}) {
        for (BaseAllLanguageBtn *row : *rows) {
            if (row->info().lang == m_current.lang) {
                row->setChecked(true);
                break;
            }
        }
    }
    for (RecordRecommendView *block : {m_recommend, m_variants}) {
        for (BaseSearchlanguagebtn *chip : block->chips()) {
            if (chip->info().lang == m_current.lang) {
                chip->setCurrent();
                break;
            }
        }
    }
}

// The mode at the time of the click decides, whichever view the click came from.
void RecordSettingDialog::choose(const MoreLanguageInfo &entry, BtnType type, Source source)
{
    if (m_multiple)
        chooseMultiple(entry, type, source);
    else
        chooseSingle(entry, source);
}

// Moves the marks to entry, records it and saves, which also closes the dialog. There is no OK
// step in this mode.
void RecordSettingDialog::chooseSingle(const MoreLanguageInfo &entry, Source source)
{
    // Picking the current language again changes nothing: if "en" was restored, a click on "en"
    // neither saves nor closes.
    if (entry.lang == m_current.lang)
        return;
    for (RecordRecommendView *block : {m_recommend, m_variants}) {
        for (BaseSearchlanguagebtn *chip : block->chips()) {
            if (chip->info().lang == entry.lang)
                chip->setCurrent();
            else
                chip->setNormal(true);
        }
    }
    m_all->selectLanguage(entry, false);
    if (source == Source::All || source == Source::Search)
        m_searchView->selectLanguage(entry, false);
    // Clearing the text also hides the popup, because the change runs through onSearchText.
    if (source == Source::Search)
        m_searchField->clear();
    // Must come before saveConfig, which reads m_current in single mode and m_recent for the
    // recommended block.
    m_current = entry;
    addRecentLanguage(entry);
    saveConfig();
}

// Works as a toggle by language code: an entry already in the record is removed, any other is
// offered to m_select. The remaining views are updated in onAdded and onRemoved.
void RecordSettingDialog::chooseMultiple(const MoreLanguageInfo &entry, BtnType type, Source source)
{
    for (const SelectBtnView::Placed &placed : m_select->record()) {
        if (placed.first->info().lang == entry.lang) {
            if (source == Source::All || source == Source::Search)
                m_all->btnCanel(entry);
            m_select->removeButton(entry);
            // Leaving at once matters, since the removal may have changed the record this loop
            // runs over.
            return;
        }
    }
    m_select->addButtons(entry, type);
}

// AllListBtn is passed instead of the kind of view that was clicked, so that both chip blocks act
// on the language.
void RecordSettingDialog::onAdded(const MoreLanguageInfo &info)
{
    m_select->show();
    m_all->selectLanguage(info, true);
    m_searchView->selectLanguage(info, true);
    m_recommend->selectLanguage(info, AllListBtn);
    m_variants->selectLanguage(info, AllListBtn);
    // The chips sit above the search box, so showing them can push the box down and the popup has
    // to follow.
    placeSearchPopup();
}

void RecordSettingDialog::onRemoved(const MoreLanguageInfo &info)
{
    // Sent while the chip is still recorded.
    if (m_select->record().size() == 1)
        m_select->hide();
    m_recommend->releaseLanguage(info, AllListBtn);
    m_variants->releaseLanguage(info, AllListBtn);
    m_all->btnCanel(info);
    m_searchView->btnCanel(info);
    // The chip is still in place at this moment. The short delay lets the column close the gap
    // before the position of the search box is read.
    QTimer::singleShot(10, this, [this] { placeSearchPopup(); });
}

// The style has to be set along with the state, because the style sheet has no rule of its own for
// a disabled button.
void RecordSettingDialog::setOkEnabled(bool enabled)
{
    m_ok->setEnabled(enabled);
    m_ok->setStyleSheet(recordSettingOkLook(enabled));
}

// Switches at once when the beta flag is 0 or the tip has been shown before. Otherwise the switch
// waits for the tip to be confirmed: if it is dismissed, the dialog stays in single mode and the
// next click switches without a tip.
void RecordSettingDialog::onMultipleTab()
{
    if (m_multiple)
        return;
    if (ConfigModel::instance()->languageBaseList().beta == 0) {
        m_searchField->clear();
        switchToMultiple();
        return;
    }
    VorxSetting *settings = VorxSetting::instance();
    if (settings->getCommonValue(QLatin1String(kRecordSettingTipKey)) != QLatin1String("1")) {
        // Stored before it shows, so a dismissed tip does not come again.
        settings->setCommonValue(QLatin1String(kRecordSettingTipKey), QStringLiteral("1"));
        auto *tip = new MoreLanguageTipView(1, this);
        tip->setObjectName(QStringLiteral("moreLanguageTip"));
        connect(tip, &MoreLanguageTipView::onConfirm, this, [this] {
            m_searchField->clear();
            switchToMultiple();
        });
        tip->showPop();
        return;
    }
    m_searchField->clear();
    switchToMultiple();
}

// Clears the marks of single mode first and then replays the record of m_select; the other order
// would wipe the replayed marks. m_current is left alone so that onSingleTab can bring it back.
void RecordSettingDialog::switchToMultiple()
{
    m_multiple = true;
    m_recommend->resetButtons();
    m_variants->resetButtons();
    m_all->clearChecks();
    m_searchView->clearChecks();
    // The chips of an earlier visit to this tab are still in the record, as onSingleTab only hides
    // the view.
    if (!m_select->record().isEmpty())
        m_select->show();
    m_buttonRow->show();
    m_searchView->hide();
    for (const SelectBtnView::Placed &placed : m_select->record()) {
        const MoreLanguageInfo &info = placed.first->info();
        m_recommend->selectLanguage(info, placed.second);
        m_variants->selectLanguage(info, placed.second);
        if (placed.second == AllListBtn) {
            m_all->selectLanguage(info, true);
            m_searchView->selectLanguage(info, true);
        }
    }
    setTabLooks(true);
}

// The counterpart of switchToMultiple: it clears the marks and shows m_current again. Nothing is
// saved by changing tabs; that waits for a pick.
void RecordSettingDialog::onSingleTab()
{
    if (!m_multiple)
        return;
    m_recommend->resetButtons();
    m_variants->resetButtons();
    m_all->clearChecks();
    m_searchView->clearChecks();
    // Empty after opening with several languages, for example. Then no entry is marked until the
    // user picks one.
    if (!m_current.lang.isEmpty()) {
        for (const QList<BaseAllLanguageBtn *> *rows : {&m_all->rows(), &m_searchView->rows()})
            for (BaseAllLanguageBtn *row : *rows)
                if (row->info().lang == m_current.lang)
                    row->setChecked(true);
        for (RecordRecommendView *block : {m_recommend, m_variants})
            for (BaseSearchlanguagebtn *chip : block->chips())
                if (chip->info().lang == m_current.lang)
                    chip->setCurrent();
    }
    m_buttonRow->hide();
    m_select->hide();
    m_searchView->hide();
    m_searchField->clear();
    m_multiple = false;
    setTabLooks(false);
}

void RecordSettingDialog::setTabLooks(bool multiple)
{
    m_singleTab->setStyleSheet(recordSettingTabLook(!multiple));
    m_multipleTab->setStyleSheet(recordSettingTabLook(multiple));
}

// The popup belongs to the dialog while the search box lies deeper in the panel, so the position
// is mapped to dialog coordinates. With a box 36 px high, the popup starts 42 px below the top of
// the box.
void RecordSettingDialog::placeSearchPopup()
{
    m_searchView->move(m_searchBox->mapTo(this, QPoint(0, m_searchBox->height() + 6)));
    m_searchView->raise();
}

// Runs on typing and also on every clear() that changes the text; other methods count on the empty
// case to hide the popup.
void RecordSettingDialog::onSearchText(const QString &text)
{
    placeSearchPopup();
    if (text.isEmpty()) {
        m_searchView->hide();
        return;
    }
    // Filters before showing, so the popup opens with the rows for this text.
    m_searchView->search(text);
    m_searchView->show();
    m_searchView->raise();
}

// The list grows by one entry per call, so removing one is enough to hold the limit: a seventh
// entry pushes out the oldest, at the end. Repeated languages are not filtered here.
void RecordSettingDialog::addRecentLanguage(const MoreLanguageInfo &language)
{
    m_recent.prepend(language);
    if (m_recent.size() > kRecordSettingMaxRecent)
        m_recent.removeLast();
}

// Collects the choice of the active mode, announces it, stores it as the type requires and closes.
// With an empty choice it returns before all of this, so the dialog also stays open.
void RecordSettingDialog::saveConfig()
{
    QJsonArray array;
    QList<MoreLanguageInfo> languages;
    QStringList names;
    QStringList codes;
    if (m_multiple) {
        for (const SelectBtnView::Placed &placed : m_select->record())
            languages.append(placed.first->info());
    } else if (!m_current.lang.isEmpty()) {
        languages.append(m_current);
    }
    if (languages.isEmpty()) {
        // Recordings need a language: an empty choice leaves everything as it was.
        LOG_LINE(QStringLiteral("save asr language skipped: nothing chosen"));
        return;
    }
    for (const MoreLanguageInfo &language : qAsConst(languages)) {
        // The file receives whole entries, while the signal carries only the codes.
        array.append(language.toJson());
        names.append(language.name);
        codes.append(language.lang);
    }
    // Sent by every variant; "en" and "de" become "en,de". For the detail variant only closing
    // follows.
    emit sg_selectLanguage(codes.join(QLatin1Char(',')));

    if (m_type == 0 && !m_detail) {
        const QString path = LanguageCache::cacheFile("asr_curr_lang");
        // A failed write is only logged. The model is still set below, so the choice applies while
        // the program runs.
        if (LanguageCache::write(path, QJsonDocument(array)))
            LOG_LINE(QStringLiteral("save asr language success %1").arg(path));
        else
            LOG_LINE(QStringLiteral("save asr language fail %1").arg(path));
    }
    if (!m_detail) {
        ConfigModel::instance()->setRecordLanguages(languages);
        emit sg_refreshInUse(names);
        m_recommend->updateRecommendLang(m_recent, false);
    }
    // Has to be the last step, because closing leads to the deletion of this dialog.
    closePop();
}

// The signal goes out first, while the dialog is still complete; the base class then does the
// closing.
void RecordSettingDialog::closePop()
{
    emit sg_onclosePop();
    BasePopupDialog::closePop();
}

// A press in the field brings back a popup that was hidden although text remained; textChanged
// would not fire for unchanged text. Presses are only observed here and still reach their target.
bool RecordSettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_searchField) {
            m_searchView->hide();
            placeSearchPopup();
            if (!m_searchField->text().isEmpty()) {
                m_searchView->search(m_searchField->text());
                m_searchView->show();
                m_searchView->raise();
            }
        } else if (watched == this) {
            m_searchView->hide();
        }
    }
    // Not the base's filter: a press outside the panel leaves this dialog open.
    return QObject::eventFilter(watched, event);
}
