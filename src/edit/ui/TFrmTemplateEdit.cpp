/*
 * Builds the list window on TFrmTemplate1: a toolbar of four text buttons, a fixed-height search
 * panel and the DataGrid, stacked without margins. Each button keeps its Tag in a "tag" property,
 * and its click calls the virtual ToolButtonClick with it; button() finds buttons by the same
 * property. An activated grid row clicks 修改. Search rows are laid out on the first addSearch and
 * registered with the ListScreenKeys installed last in the constructor.
 */
#include "edit/ui/TFrmTemplateEdit.h"

#include "base/ui/ListScreenKeys.h"
#include "grid/ui/DataGrid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TFrmTemplateEdit::TFrmTemplateEdit(QWidget* parent)
    : TFrmTemplate1(parent), m_toolBar(new QToolBar(this)), m_panel(new QFrame(this)),
      m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TFrmTemplateEdit"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    struct ButtonDef
    {
        const char* name;
        const char* text;
        int tag;
    };
    const ButtonDef buttons[] = {{"SP1", "添加", AddTag},
                                 {"SP2", "删除", DeleteTag},
                                 {"SP3", "修改", EditTag},
                                 {"SB4", "关闭", CloseTag}};
    for (const ButtonDef& d : buttons) {
        auto* b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setText(QString::fromUtf8(d.text));
        b->setProperty("tag", d.tag);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_toolBar->addWidget(b);
        // Copied so that the lambda holds an int rather than a reference into the local array,
        // which is gone once the constructor returns.
        const int tag = d.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { ToolButtonClick(tag); });
    }

    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel->setFixedHeight(37);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    connect(m_grid, &DataGrid::rowActivated, this, [this] { button(EditTag)->click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_panel);
    layout->addWidget(m_grid, 1);
    m_keys = ListScreenKeys::install(this);
}

QPushButton* TFrmTemplateEdit::addSearch(const QString& label, QLineEdit* box,
                                         const QString& buttonText)
{
    auto* row = qobject_cast<QHBoxLayout*>(m_panel->layout());
    if (!row) {
        row = new QHBoxLayout(m_panel);
        row->setContentsMargins(6, 2, 6, 2);
        row->addStretch();
    }
    auto* button = new QPushButton(buttonText, m_panel);
    box->setParent(m_panel);
    // before the closing stretch
    const int at = row->count() - 1;
    row->insertWidget(at, new QLabel(label, m_panel));
    row->insertWidget(at + 1, box);
    row->insertWidget(at + 2, button);
    m_keys->addSearch(box, button);
    return button;
}

QToolButton* TFrmTemplateEdit::button(int tag) const
{
    for (QToolButton* b : m_toolBar->findChildren<QToolButton*>())
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

void TFrmTemplateEdit::ToolButtonClick(int tag)
{
    // 添加, 删除 and 修改 do nothing here unless a screen overrides this.
    if (tag == CloseTag)
        reject();
}
