/*
 * Main application window. Its menu bar is built from MenuCatalog, with each action kept in a hash
 * under its lower-cased name, and a row of four tool buttons triggers some of those actions by
 * name. Every menu trigger goes through onAction(), which handles exit, re-login, menu
 * initialisation and the about box itself. All other items go to ScreenRegistry, and item
 * visibility is re-applied afterwards. After a login, a strip of four fixed-width status panels
 * shows the operator, local address, support line and open database. Closing the window closes the
 * database.
 */
#include "app/ui/TMain.h"

#include "app/ui/ScreenRegistry.h"
#include "app/ui/TLogin.h"
#include "app/ui/TfrmAbout.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/TextRoutines.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "users/MenuCatalog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One big button: its object name, its caption, the menu item name it fires, the character drawn
// on its tile and the tile colour as ARGB.
struct BigButton
{
    const char* name;
    const char* caption;
    const char* fires;
    const char* glyph;
    QRgb colour;
};
// The order here is the left-to-right order of the buttons. A fires name with no matching menu
// action gives a button that does nothing.
const BigButton BigButtons[] = {
    {"LbSpeedButton2", "费用报销", "N8", "报", 0xffe76f51},
    {"LbSpeedButton4", "报销查询", "N20", "查", 0xff2a9d8f},
    {"LbSpeedButton1", "人员信息", "M_Grxx", "人", 0xfff4a261},
    {"LbSpeedButton3", "医疗项目", "N55", "药", 0xff8ab17d},
};

// The picture of a big button: a rounded tile with one character on it.
QIcon tileIcon(const char* glyph, QRgb colour)
{
    // The pixmap is 48 by 48 and transparent, and the tile is inset 2 pixels on each side. This
    // gives a 44 by 44 square with 10-pixel corners, so the antialiased edge stays inside the
    // pixmap.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colour));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
    QFont f = p.font();
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The glyph is drawn white, 26 pixels and bold, centred on the whole pixmap rather than on the
    // inset tile.
    p.drawText(pm.rect(), Qt::AlignCenter, QString::fromUtf8(glyph));
    return QIcon(pm);
}
} // namespace

TMain::TMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TMain"));
    setWindowTitle(QStringLiteral("Quenlo"));
    // showHiddenItems looks up actions that buildMenu creates, so buildMenu must run first.
    // buildBody also creates the status panels, so the status bar height read below already
    // includes them.
    buildMenu();
    showHiddenItems();
    buildBody();
    // The body keeps 505 pixels of height. For example, a 20-pixel menu bar and a 22-pixel status
    // bar give a window of 688 by 547.
    setFixedSize(688, 505 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    for (const auto& top : MenuCatalog::mainMenu()) {
        QMenu* menu = bar->addMenu(top.caption);
        menu->setObjectName(top.name);
        // The menu and its menu-bar action carry the same object name, so either can be found by
        // that name.
        menu->menuAction()->setObjectName(top.name);
        for (const auto& item : top.items) {
            // A separator is an action too and is stored under its name, so showHiddenItems can
            // hide it. No trigger handler is connected to it.
            QAction* a = item.isSeparator() ? menu->addSeparator() : menu->addAction(item.caption);
            a->setObjectName(item.name);
            // Keys are lower-cased here, and menuAction trims and lower-cases its argument, so
            // lookups ignore case. A later item with the same lower-cased name replaces the
            // earlier entry.
            m_actions.insert(item.name.toLower(), a);
            if (!item.isSeparator()) {
                // These are copied into locals so the lambda captures the two strings by value,
                // not through the loop variable.
                const QString name = item.name;
                const QString opens = item.opens;
                connect(a, &QAction::triggered, this,
                        [this, name, opens] { onAction(name, opens); });
            }
        }
    }
}

void TMain::showHiddenItems()
{
    // An item is shown when the catalogue marks it visible or when the show-hidden switch is on.
    // Catalogue items with no registered action are skipped.
    const bool shown = MenuCatalog::showHiddenItems();
    for (const auto& top : MenuCatalog::mainMenu())
        for (const auto& item : top.items)
            if (QAction* a = menuAction(item.name))
                a->setVisible(item.visible || shown);
}

void TMain::buildBody()
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Background"));
    // WA_StyledBackground lets a plain QWidget paint its style-sheet background. The object-name
    // selector keeps the gradient off the child widgets.
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral(
        "#Background { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a6f97, "
        "stop:1 #013a63); }"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 40, 20, 30);

    m_organization = new QLabel(body);
    m_organization->setObjectName(QStringLiteral("Label1"));
    m_organization->setAlignment(Qt::AlignCenter);
    m_organization->setStyleSheet(
        QStringLiteral("color: red; font-weight: bold; font-size: 35px; font-family: 黑体;"));
    auto* product = new QLabel(QStringLiteral("Quenlo"), body);
    product->setObjectName(QStringLiteral("Label2"));
    product->setAlignment(Qt::AlignCenter);
    product->setStyleSheet(
        QStringLiteral("color: lime; font-weight: bold; font-size: 32px; font-family: 黑体;"));
    layout->addWidget(m_organization);
    layout->addWidget(product);
    layout->addStretch();

    // Each call creates a new 401 by 3 line, so the same lambda gives the rule above and the rule
    // below the button row.
    auto bar = [body]() {
        auto* line = new QFrame(body);
        line->setFixedSize(401, 3);
        line->setStyleSheet(QStringLiteral("background: rgb(240, 250, 255);"));
        return line;
    };
    layout->addWidget(bar(), 0, Qt::AlignHCenter);
    layout->addLayout(buildBigButtons(body));
    layout->addWidget(bar(), 0, Qt::AlignHCenter);
    layout->addStretch();
    setCentralWidget(body);
    buildStatusPanels();
}

QHBoxLayout* TMain::buildBigButtons(QWidget* body)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Stretches before and after the buttons keep the row centred.
    for (const auto& b : BigButtons) {
        auto* button = new QToolButton(body);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setIcon(tileIcon(b.glyph, b.colour));
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral(
            "QToolButton { color: yellow; font-weight: bold; font-size: 13px; background: "
            "transparent; border: none; padding: 6px 14px; }"));
        const QString fires = QString::fromLatin1(b.fires);
        // The button fires the menu item, so it follows the item's enabling.
        connect(button, &QToolButton::clicked, this, [this, fires] {
            // The action is looked up on each click rather than when the button is built, so a
            // name with no action simply does nothing.
            if (QAction* a = menuAction(fires))
                a->trigger();
        });
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

void TMain::buildStatusPanels()
{
    // Four panels of fixed widths; what does not fit the window is cut off at its edge.
    const int widths[] = {150, 250, 200, 350};
    // The panels sit in a strip with no layout margins or spacing. The strip is placed inside a
    // clip widget whose horizontal size policy is Ignored, so the status bar sizes the clip to the
    // window instead of to the strip's width.
    auto* strip = new QWidget(this);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(strip);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        stripLayout->addWidget(panel);
        m_panels << panel;
    }
    // 950 is the sum of the four widths: 150 + 250 + 200 + 350.
    strip->setFixedWidth(950);
    auto* clip = new QWidget(this);
    clip->setMinimumWidth(0);
    clip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The strip is reparented into the clip without a layout, so it keeps its fixed width at the
    // clip's top-left. Past the clip's right edge, the strip is cut off.
    strip->setParent(clip);
    // The strip is not in the clip's layout, so its height has to be copied onto the clip by hand.
    clip->setFixedHeight(strip->sizeHint().height());
    // A stretch of 1 gives the clip all the width the status bar has to spare.
    statusBar()->addWidget(clip, 1);
    statusBar()->setSizeGripEnabled(false);
}

QAction* TMain::menuAction(const QString& name) const
{
    // The name is trimmed and lower-cased to match the keys stored by buildMenu. An unknown name
    // returns nullptr.
    return m_actions.value(name.trimmed().toLower());
}

void TMain::enableAllItems()
{
    // Separators are enabled as well, since they sit in the same hash.
    for (QAction* a : std::as_const(m_actions))
        a->setEnabled(true);
}

// Returns false for a name with no action, so a caller can tell a missing item from one it
// changed.
bool TMain::setItemEnabled(const QString& name, bool enabled)
{
    QAction* a = menuAction(name);
    if (!a)
        return false;
    a->setEnabled(enabled);
    return true;
}

void TMain::showOperatorStatus()
{
    // m_panels holds four labels from buildStatusPanels, which the constructor has already run, so
    // indexes 0 to 3 are valid.
    m_panels[0]->setText(QStringLiteral("当前用户: ") + OperatorContext::current().operatorName);
    QString address;
    GetLocalIPv4(address);
    m_panels[1]->setText(QStringLiteral("本机IP地址：") + address);
    m_panels[2]->setText(TfrmAbout::supportLine());
    // with several desktops on one server, which database this one works on; the panel runs
    // past the window's edge, so its text starts at its left end and shows whole as a tip
    const QString database = Database::describeOpen();
    // An empty description leaves the panel blank rather than showing the label alone.
    m_panels[3]->setText(database.isEmpty() ? QString() : QStringLiteral("数据库：") + database);
    m_panels[3]->setToolTip(m_panels[3]->text());
    m_panels[3]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TMain::showOrganization()
{
    // The flag makes later calls, such as after a re-login, leave the label and title as they were
    // first set.
    if (m_organizationShown)
        return;
    m_organizationShown = true;
    const QString name = OperatorContext::current().organizationName;
    m_organization->setText(name);
    // The title is the organisation name followed directly by the product name.
    setWindowTitle(name + QStringLiteral("Quenlo"));
}

void TMain::runLogin()
{
    // The dialog runs modally and its result is ignored. On success, its login() updates this
    // window itself.
    TLogin login(this, this);
    login.exec();
}

void TMain::onAction(const QString& name, const QString& opens)
{
    // Four item names are handled here; every other item opens the screen named by opens.
    if (name == QLatin1String("M_XtcsExit"))
        return confirmExit();
    if (name == QLatin1String("M_XtcsYhdl"))
        return runLogin();
    if (name == QLatin1String("N32"))
        return initialiseMenu();
    if (name == QLatin1String("N43")) {
        TfrmAbout about(this);
        about.exec();
        return;
    }
    // When ScreenRegistry cannot open the screen, a notice is shown. Visibility is re-applied
    // below in either case.
    if (!ScreenRegistry::open(opens, this))
        ShowInfo(QStringLiteral("此功能尚未提供。"));
    // a screen may have changed which items are shown (系统参数, 当前年度)
    showHiddenItems();
}

void TMain::confirmExit()
{
    if (ShowMessageBox(QStringLiteral("您真的需要退出吗？"), QStringLiteral("提示信息"),
                       PromptIcon::Question,
                       PromptButton::Ok | PromptButton::Cancel) == PromptButton::Ok)
        close();
}

void TMain::initialiseMenu()
{
    // Every question must be answered OK. The first other answer returns before anything is
    // rebuilt.
    for (const ServiceOutcome& question : LoginService::menuInitialisationQuestions())
        if (ShowMessageBox(question.message, question.caption, question.icon,
                           PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
            return;
    const ServiceOutcome rebuilt = LoginService::RebuildMenu();
    ShowOutcome(rebuilt);
    // After a successful rebuild the user must log in again. A failed rebuild emits fatalError
    // instead of returning to the menu.
    if (rebuilt.ok)
        runLogin();
    else
        Q_EMIT fatalError();
}

void TMain::closeEvent(QCloseEvent* event)
{
    // Every close ends here, both through confirmExit's close() and through the title bar, which
    // asks no question. The database is closed before the event is accepted.
    Database::close();
    event->accept();
}
