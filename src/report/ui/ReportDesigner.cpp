/*
 * Shows a report template as a graphics scene of band rectangles, each holding one item per
 * object, with a property panel beside it, and turns every edit into a whole-template snapshot on
 * an undo stack. Each edit method copies m_template, changes the copy and passes it to change().
 * change() pushes a SnapshotCommand, and pushing runs its redo(), which calls showTemplate, so the
 * shown template is replaced only through the stack. showTemplate queues a rebuild of the scene
 * and refills the panel, and the scene's selection signal writes back into m_selection and
 * m_selectedBand. Saving copies the template into the report and marks the stack clean, which
 * done() checks before closing.
 */
#include "report/ui/ReportDesigner.h"

#include "base/Prompter.h"
#include "report/Report.h"
#include "report/ui/ReportObjectItem.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Height in millimetres of the label strip above each band; rebuild advances y by it before
// placing the band rectangle.
constexpr double TitleMm = 5.0; // the strip above each band naming it
// Key under which rebuild stores a band rectangle's index in its item data; selectionChanged tells
// band rectangles from title texts by whether this data is valid.
constexpr int BandKey = 0;      // item data: band index of a band item

// One step of the undo stack: the template before and after.
class SnapshotCommand : public QUndoCommand
{
public:
    // Holds both full templates and the selection before and after, so undo and redo each restore
    // a complete state without working out differences.
    SnapshotCommand(ReportDesigner* d, const QString& text, ReportTemplate before,
                    ReportTemplate after, QPair<int, int> selBefore, QPair<int, int> selAfter)
        : QUndoCommand(text), d(d), before(std::move(before)), after(std::move(after)),
          selBefore(selBefore), selAfter(selAfter)
    {
    }
    // Both directions go through showTemplate, which pushes nothing, so replaying a step never
    // records a new one.
    void undo() override { d->showTemplate(before, selBefore); }
    void redo() override { d->showTemplate(after, selAfter); }

private:
    ReportDesigner* d;
    ReportTemplate before, after;
    QPair<int, int> selBefore, selAfter;
};

// Pairs a band type with its UTF-8 label; the same table fills the band type combo and names the
// band titles.
struct BandLabel
{
    ReportBandType type;
    const char* text;
};
// Listed in print order; the combo stores each type's int value as item data.
constexpr BandLabel BandLabels[] = {
    {ReportBandType::PageHeader, "页眉"},  {ReportBandType::MasterHeader, "主项头"},
    {ReportBandType::Master, "主项数据"},  {ReportBandType::DetailHeader, "明细头"},
    {ReportBandType::Detail, "明细数据"},  {ReportBandType::PageFooter, "页脚"},
    {ReportBandType::Summary, "报表合计"},
};

// Returns the label of the band's type, followed by a full-width colon and the dataset name when
// the band has one; a type missing from the table gives an empty title.
QString bandLabel(const ReportBand& b)
{
    for (const auto& l : BandLabels)
        if (l.type == b.type)
            return QString::fromUtf8(l.text) +
                   (b.dataset.isEmpty() ? QString() : QStringLiteral("：") + b.dataset);
    return {};
}

QDoubleSpinBox* mmBox(QWidget* parent, const char* name)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 1000);
    s->setDecimals(1);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}
} // namespace

// Rounds each coordinate to the nearest grid step in scene units; with Scale 4 and GridMm 1 a step
// is 4, so (9.9, 6.1) becomes (8, 8).
QPointF ReportDesigner::snap(const QPointF& p)
{
    const double g = GridMm * Scale;
    return QPointF(std::round(p.x() / g) * g, std::round(p.y() / g) * g);
}

// m_template starts as a copy of the report's template; the report itself changes only in save().
ReportDesigner::ReportDesigner(Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_template(report.layoutTemplate())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - ") + report.fileName());
    resize(1100, 760);
    // Created before the toolbar, whose actions connect to it.
    m_undo = new QUndoStack(this);
    QToolBar* bar = buildToolBar();
    buildCanvas();
    QWidget* panel = buildPropertyPanel();
    auto* split = new QSplitter(this);
    split->addWidget(m_view);
    split->addWidget(panel);
    split->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    // The first rebuild runs directly, not queued, so the scene has items before the dialog shows;
    // fillProperties then disables the object fields, since nothing is selected yet.
    rebuild();
    fillProperties();
}

QToolBar* ReportDesigner::buildToolBar()
{
    auto* bar = new QToolBar(this);
    // The result of save() is dropped here; save() already shows its own failures.
    bar->addAction(QStringLiteral("保存"), this, [this] { save(); })
        ->setObjectName(QStringLiteral("actSave"));
    // Undo and redo keep their short captions (the step in the tooltip), so that the toolbar
    // does not shift under the mouse after every change.
    auto* undo = new QAction(QStringLiteral("撤销"), this);
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence::Undo);
    // Stays disabled until the stack reports canUndoChanged, because the stack starts empty.
    undo->setEnabled(false);
    connect(undo, &QAction::triggered, m_undo, &QUndoStack::undo);
    connect(m_undo, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    // The tooltip follows the name of the step that undo would revert, which is the text given to
    // change().
    connect(m_undo, &QUndoStack::undoTextChanged, undo,
            [undo](const QString& step) { undo->setToolTip(QStringLiteral("撤销") + step); });
    auto* redo = new QAction(QStringLiteral("重做"), this);
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(false);
    connect(redo, &QAction::triggered, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::redoTextChanged, redo,
            [redo](const QString& step) { redo->setToolTip(QStringLiteral("重做") + step); });
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    bar->addAction(QStringLiteral("添加文本"), this, [this] { addObject(ReportObjectKind::Text); });
    bar->addAction(QStringLiteral("添加线条"), this, [this] { addObject(ReportObjectKind::Line); });
    bar->addAction(QStringLiteral("添加矩形"), this, [this] { addObject(ReportObjectKind::Rect); });
    // The Delete shortcut removes only the selected object; bands go through the separate band
    // action.
    auto* del = bar->addAction(QStringLiteral("删除对象"), this, [this] { deleteSelected(); });
    del->setShortcut(QKeySequence::Delete);
    bar->addSeparator();
    m_bandTypes = new QComboBox(this);
    m_bandTypes->setObjectName(QStringLiteral("cbBandType"));
    for (const auto& l : BandLabels)
        m_bandTypes->addItem(QString::fromUtf8(l.text), int(l.type));
    bar->addWidget(m_bandTypes);
    // The combo's int data is cast back to the band type; addBand places the new band by print
    // order, not next to the selected band.
    bar->addAction(QStringLiteral("添加区域"), this,
                   [this] { addBand(ReportBandType(m_bandTypes->currentData().toInt())); });
    // Acts on the last selected band, which may be the band of a clicked object.
    bar->addAction(QStringLiteral("删除区域"), this, [this] { deleteBand(m_selectedBand); });
    bar->addSeparator();
    // Closing goes through accept(), which reaches the overridden done() and its unsaved-changes
    // prompt.
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::accept);
    return bar;
}

ReportDesigner::~ReportDesigner()
{
    // Cuts every scene signal to this dialog before its members go, so selectionChanged cannot run
    // while the scene deletes its items.
    disconnect(m_scene, nullptr, this, nullptr);
}

void ReportDesigner::buildCanvas()
{
    m_scene = new QGraphicsScene(this);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("gvPage"));
    // Rubber band dragging can select several items; selectionChanged then keeps the last object
    // it visits.
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setBackgroundBrush(QColor(0xe8, 0xe8, 0xe8));
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &ReportDesigner::selectionChanged);
}

// Ignored while a rebuild is pending or running, because clearing the scene emits selection
// changes that would wipe m_selection before rebuild selects the items again. An object item sets
// both the selection and its band, while a band rectangle sets only the band. m_selectedBand is
// not reset when nothing is selected, so the band actions keep their target.
void ReportDesigner::selectionChanged()
{
    if (m_rebuildPending)
        return;
    m_selection = {-1, -1};
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (auto* o = dynamic_cast<ReportObjectItem*>(item)) {
            m_selection = {o->band(), o->index()};
            m_selectedBand = o->band();
        } else if (item->data(BandKey).isValid()) {
            m_selectedBand = item->data(BandKey).toInt();
        }
    }
    fillProperties();
}

QWidget* ReportDesigner::buildPropertyPanel()
{
    auto* panel = new QWidget(this);
    auto* form = new QFormLayout(panel);
    m_name = new QLineEdit(panel);
    m_name->setObjectName(QStringLiteral("edName"));
    m_text = new QLineEdit(panel);
    m_text->setObjectName(QStringLiteral("edText"));
    m_format = new QLineEdit(panel);
    m_format->setObjectName(QStringLiteral("edFormat"));
    m_format->setPlaceholderText(QStringLiteral("0.00 或 yyyy-MM-dd"));
    m_family = new QComboBox(panel);
    m_family->setObjectName(QStringLiteral("cbFontFamily"));
    m_family->setEditable(true);
    // The combo is editable, so a family that is not installed can be typed; applyProperties
    // ignores blank text.
    m_family->addItems(QFontDatabase::families());
    m_size = new QDoubleSpinBox(panel);
    m_size->setObjectName(QStringLiteral("spFontSize"));
    m_size->setRange(4, 72);
    m_size->setDecimals(1);
    m_bold = new QCheckBox(QStringLiteral("粗体"), panel);
    m_bold->setObjectName(QStringLiteral("cbBold"));
    m_frame = new QCheckBox(QStringLiteral("边框"), panel);
    m_frame->setObjectName(QStringLiteral("cbFrame"));
    m_align = new QComboBox(panel);
    m_align->setObjectName(QStringLiteral("cbAlign"));
    m_align->addItem(QStringLiteral("左对齐"), int(ReportHAlign::Left));
    m_align->addItem(QStringLiteral("居中"), int(ReportHAlign::Center));
    m_align->addItem(QStringLiteral("右对齐"), int(ReportHAlign::Right));
    m_x = mmBox(panel, "spX");
    m_y = mmBox(panel, "spY");
    m_w = mmBox(panel, "spW");
    m_h = mmBox(panel, "spH");
    m_bandHeight = mmBox(panel, "spBandHeight");
    m_bandDataset = new QLineEdit(panel);
    m_bandDataset->setObjectName(QStringLiteral("edBandDataset"));
    auto* apply = new QPushButton(QStringLiteral("应用"), panel);
    apply->setObjectName(QStringLiteral("btnApply"));
    // Apply and Enter in the text field both call applyProperties, which writes every panel field
    // at once, not only the one edited.
    connect(apply, &QPushButton::clicked, this, &ReportDesigner::applyProperties);
    connect(m_text, &QLineEdit::returnPressed, this, &ReportDesigner::applyProperties);
    m_fields = new QComboBox(panel);
    m_fields->setObjectName(QStringLiteral("cbField"));
    // Lists every column of every bound dataset as "[dataset.column]", then the page, page-count
    // and date fields; the list is built once, so datasets bound later do not appear.
    for (const QString& ds : m_report.data().names())
        for (const QString& col : m_report.data().dataset(ds)->columns())
            m_fields->addItem(QStringLiteral("[%1.%2]").arg(ds, col));
    for (const char* f : {"[Page]", "[Pages]", "[Date]"})
        m_fields->addItem(QString::fromLatin1(f));
    auto* insert = new QPushButton(QStringLiteral("插入字段"), panel);
    insert->setObjectName(QStringLiteral("btnInsertField"));
    // Inserts whatever entry the combo currently shows.
    connect(insert, &QPushButton::clicked, this, [this] { insertField(m_fields->currentText()); });

    form->addRow(QStringLiteral("名称"), m_name);
    form->addRow(QStringLiteral("文本"), m_text);
    form->addRow(QStringLiteral("显示格式"), m_format);
    form->addRow(QStringLiteral("字体"), m_family);
    form->addRow(QStringLiteral("字号"), m_size);
    form->addRow(m_bold, m_frame);
    form->addRow(QStringLiteral("对齐"), m_align);
    form->addRow(QStringLiteral("左"), m_x);
    form->addRow(QStringLiteral("上"), m_y);
    form->addRow(QStringLiteral("宽"), m_w);
    form->addRow(QStringLiteral("高"), m_h);
    form->addRow(QStringLiteral("区域高度"), m_bandHeight);
    form->addRow(QStringLiteral("区域数据集"), m_bandDataset);
    form->addRow(apply);
    form->addRow(QStringLiteral("字段"), m_fields);
    form->addRow(insert);
    return panel;
}

// Merges requests: while one is pending, further calls return at once, so several edits in one
// event cycle rebuild once.
void ReportDesigner::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // items may be inside their own mouse handler: rebuild once control is back
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Throws away every scene item and recreates all of them from m_template, including the item whose
// mouse handler may have started the change. The flag stays set for the whole run, so selection
// signals from clear() and setSelected are ignored.
void ReportDesigner::rebuild()
{
    m_rebuildPending = true;
    m_scene->clear();
    // Bands span the printable width, which is the page width minus the left and right margins;
    // for example, 210 − 20 − 20 = 170 mm, which is 680 scene units.
    const double width = m_template.page.width - m_template.page.left - m_template.page.right;
    double y = 0;
    for (int b = 0; b < m_template.bands.size(); ++b) {
        const ReportBand& band = m_template.bands.at(b);
        // Bands stack downward: title strip, band rectangle, then a 1 mm gap; a first band 20 mm
        // high puts its rectangle at 20 and the next title at 20 + 80 + 4 = 104.
        auto* title = m_scene->addSimpleText(bandLabel(band));
        title->setPos(0, y);
        y += TitleMm * Scale;
        auto* item = m_scene->addRect(0, 0, width * Scale, band.height * Scale,
                                      QPen(QColor(0xa0, 0xa0, 0xa0)), Qt::white);
        item->setPos(0, y);
        item->setData(BandKey, b);
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        // A band rectangle is selected only when no object is, so restoring the selection never
        // selects both a band and an object.
        item->setSelected(m_selection.first < 0 && b == m_selectedBand);
        for (int i = 0; i < band.objects.size(); ++i) {
            // Object items are children of the band rectangle, so their positions are relative to
            // the band's top-left corner.
            auto* obj = new ReportObjectItem(this, b, i, band.objects.at(i), item);
            obj->setSelected(m_selection == qMakePair(b, i));
        }
        y += band.height * Scale + Scale;
    }
    // Leaves a margin of 10 scene units around all items.
    m_scene->setSceneRect(m_scene->itemsBoundingRect().adjusted(-10, -10, 10, 10));
    m_rebuildPending = false;
}

// Redraws at once rather than queued; a negative band leaves the selected band unchanged.
void ReportDesigner::select(int band, int index)
{
    m_selection = {band, index};
    if (band >= 0)
        m_selectedBand = band;
    rebuild();
    fillProperties();
}

// Searches bands in order and objects within each band, so the first of several objects with the
// same name wins; names must match exactly.
bool ReportDesigner::selectByName(const QString& name)
{
    for (int b = 0; b < m_template.bands.size(); ++b)
        for (int i = 0; i < m_template.bands.at(b).objects.size(); ++i)
            if (m_template.bands.at(b).objects.at(i).name == name) {
                select(b, i);
                return true;
            }
    return false;
}

// Points into m_template and is valid only until m_template is next assigned; any out-of-range
// selection gives null.
ReportObject* ReportDesigner::selectedObject()
{
    const auto [b, i] = m_selection;
    if (b < 0 || b >= m_template.bands.size() || i < 0 ||
        i >= m_template.bands.at(b).objects.size())
        return nullptr;
    return &m_template.bands[b].objects[i];
}

void ReportDesigner::fillProperties()
{
    // While this flag is set, applyProperties returns at once, so setting the widgets cannot feed
    // back into an edit.
    m_filling = true;
    const ReportObject* o = selectedObject();
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_text, m_format, m_family, m_size,
                                                      m_bold, m_frame, m_align, m_x, m_y, m_w, m_h})
        w->setEnabled(o);
    // A default object supplies the values shown when nothing is selected, so the disabled fields
    // do not keep the previous object's values.
    const ReportObject none;
    const ReportObject& v = o ? *o : none;
    m_name->setText(v.name);
    m_text->setText(v.text);
    m_format->setText(v.format);
    m_family->setCurrentText(v.font.family);
    m_size->setValue(v.font.size);
    m_bold->setChecked(v.font.bold);
    // The checkbox shows only whether the frame is full; a partial frame shows as unchecked.
    m_frame->setChecked(v.frame == FrameAll);
    m_align->setCurrentIndex(m_align->findData(int(v.align)));
    m_x->setValue(v.rect.x());
    m_y->setValue(v.rect.y());
    m_w->setValue(v.rect.width());
    m_h->setValue(v.rect.height());
    // The band fields follow m_selectedBand, independently of the object selection; an
    // out-of-range band gives disabled fields showing 0 and empty text.
    const bool hasBand = m_selectedBand >= 0 && m_selectedBand < m_template.bands.size();
    m_bandHeight->setEnabled(hasBand);
    m_bandDataset->setEnabled(hasBand);
    m_bandHeight->setValue(hasBand ? m_template.bands.at(m_selectedBand).height : 0);
    m_bandDataset->setText(hasBand ? m_template.bands.at(m_selectedBand).dataset : QString());
    m_filling = false;
}

void ReportDesigner::change(const QString& what, const ReportTemplate& after,
                            QPair<int, int> select)
{
    // Pushes nothing when neither the template nor the selection would change, so Apply without
    // edits adds no undo step; a change of selection alone still records one.
    if (after == m_template && select == m_selection)
        return;
    m_undo->push(new SnapshotCommand(this, what, m_template, after, m_selection, select));
}

void ReportDesigner::showTemplate(const ReportTemplate& t, QPair<int, int> select)
{
    m_template = t;
    m_selection = select;
    if (select.first >= 0)
        m_selectedBand = select.first;
    // When undo removes bands, a selected band index past the end becomes -1.
    if (m_selectedBand >= m_template.bands.size())
        m_selectedBand = -1;
    // Queued because this runs from mouse release inside an item that the rebuild deletes.
    scheduleRebuild();
    fillProperties();
}

// Converts the item's band-relative scene rectangle back to millimetres; position (40, 8) with
// size 160×24 becomes x 10, y 2, 40×6 mm.
void ReportDesigner::objectDragged(int band, int index, const QRectF& r)
{
    ReportTemplate t = m_template;
    // Stale indices are ignored, leaving the template unchanged.
    if (band < 0 || band >= t.bands.size() || index < 0 || index >= t.bands[band].objects.size())
        return;
    t.bands[band].objects[index].rect =
        QRectF(r.x() / Scale, r.y() / Scale, r.width() / Scale, r.height() / Scale);
    change(QStringLiteral("移动对象"), t, {band, index});
}

// Builds a single step from the panel: the object fields when an object is selected, and the band
// height and dataset whenever a band is selected, so one Apply can change both.
void ReportDesigner::applyProperties()
{
    if (m_filling)
        return;
    ReportTemplate t = m_template;
    const auto [b, i] = m_selection;
    if (b >= 0 && i >= 0 && b < t.bands.size() && i < t.bands[b].objects.size()) {
        ReportObject& o = t.bands[b].objects[i];
        o.name = m_name->text().trimmed();
        o.text = m_text->text();
        o.format = m_format->text().trimmed();
        // A blank family keeps the object's current family.
        if (!m_family->currentText().trimmed().isEmpty())
            o.font.family = m_family->currentText().trimmed();
        o.font.size = m_size->value();
        o.font.bold = m_bold->isChecked();
        // The frame is rewritten only when the checkbox disagrees with it, so a partial frame
        // survives an Apply that leaves the box unchecked.
        if (m_frame->isChecked() != (o.frame == FrameAll))
            o.frame = m_frame->isChecked() ? FrameAll : FrameNone;
        o.align = ReportHAlign(m_align->currentData().toInt());
        o.rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    }
    if (m_selectedBand >= 0 && m_selectedBand < t.bands.size()) {
        t.bands[m_selectedBand].height = m_bandHeight->value();
        t.bands[m_selectedBand].dataset = m_bandDataset->text().trimmed();
    }
    change(QStringLiteral("修改属性"), t, m_selection);
}

// With a text object selected, appends the field to its text. Otherwise it adds a default object
// holding the field to the selected band, 40 mm wide and 6 mm high (or the band height when that
// is less), and selects it. Without a valid band it does nothing.
void ReportDesigner::insertField(const QString& field)
{
    ReportTemplate t = m_template;
    const auto [b, i] = m_selection;
    if (b >= 0 && i >= 0 && t.bands[b].objects[i].kind == ReportObjectKind::Text) {
        t.bands[b].objects[i].text += field;
        change(QStringLiteral("插入字段"), t, m_selection);
        return;
    }
    int band = m_selectedBand;
    if (band < 0 || band >= t.bands.size())
        return;
    ReportObject o;
    o.rect = QRectF(0, 0, 40, qMin(6.0, t.bands[band].height));
    o.text = field;
    t.bands[band].objects << o;
    change(QStringLiteral("插入字段"), t, {band, int(t.bands[band].objects.size()) - 1});
}

// New objects start at the band's left edge. A line is 40 mm long and flat at half the band
// height; other objects are 40 mm by min(6, band height). A band 4 mm high therefore gives a 40×4
// box, or a line at y = 2.
void ReportDesigner::addObject(ReportObjectKind kind)
{
    const int band = m_selectedBand;
    if (band < 0 || band >= m_template.bands.size())
        return;
    ReportTemplate t = m_template;
    ReportObject o;
    o.kind = kind;
    const double h = t.bands[band].height;
    o.rect =
        kind == ReportObjectKind::Line ? QRectF(0, h / 2, 40, 0) : QRectF(0, 0, 40, qMin(6.0, h));
    // Only text objects get a default caption.
    if (kind == ReportObjectKind::Text)
        o.text = QStringLiteral("文本");
    t.bands[band].objects << o;
    change(QStringLiteral("添加对象"), t, {band, int(t.bands[band].objects.size()) - 1});
}

// The objects after the deleted one shift down one index; the rebuild recreates every item, so
// their stored indices follow.
void ReportDesigner::deleteSelected()
{
    const auto [b, i] = m_selection;
    if (!selectedObject())
        return;
    ReportTemplate t = m_template;
    t.bands[b].objects.removeAt(i);
    change(QStringLiteral("删除对象"), t, {-1, -1});
}

// Inserts after the last band whose type value is less than or equal to the new one, so the new
// band follows existing bands of its type; with type values 0, 4, 5 and a new 2, at stops at 1.
void ReportDesigner::addBand(ReportBandType type)
{
    ReportTemplate t = m_template;
    ReportBand band;
    band.type = type;
    // bands keep the order in which they print
    int at = 0;
    while (at < t.bands.size() && int(t.bands.at(at).type) <= int(type))
        ++at;
    t.bands.insert(at, band);
    // Set before the push, so showTemplate keeps it (the pushed selection is (-1, -1)); undo
    // resets it only if it falls past the end.
    m_selectedBand = at;
    change(QStringLiteral("添加区域"), t, {-1, -1});
}

void ReportDesigner::deleteBand(int band)
{
    if (band < 0 || band >= m_template.bands.size())
        return;
    ReportTemplate t = m_template;
    t.bands.removeAt(band);
    // Cleared before the push, so showTemplate does not keep an index into the removed band.
    m_selectedBand = -1;
    change(QStringLiteral("删除区域"), t, {-1, -1});
}

// Every way of closing ends here; a clean stack closes without asking, while Cancel or a failed
// save returns without closing.
void ReportDesigner::done(int result)
{
    if (!m_undo->isClean()) {
        const PromptButton answer = ShowMessageBox(
            QStringLiteral("当前报表模板已经修改，现在保存吗？"), QStringLiteral("提示"),
            PromptIcon::Question, PromptButton::Yes | PromptButton::No | PromptButton::Cancel);
        if (answer == PromptButton::Cancel || (answer == PromptButton::Yes && !save()))
            return;
    }
    QDialog::done(result);
}

// Without a file name it asks for one, and a cancelled prompt returns false. The report gets the
// template before writing; when writing fails, the previous template is put back and the error is
// shown. The stack is marked clean only on success.
bool ReportDesigner::save()
{
    QString file = m_report.fileName();
    if (file.isEmpty()) {
        const auto chosen = Prompter::instance().saveFileName(QStringLiteral("保存报表模板"),
                                                              QStringLiteral("报表.rmf"),
                                                              QStringLiteral("报表模板 (*.rmf)"));
        if (!chosen)
            return false;
        file = *chosen;
    }
    const ReportTemplate before = m_report.layoutTemplate();
    m_report.setTemplate(m_template);
    QString why;
    if (!m_report.saveToFile(file, &why)) {
        m_report.setTemplate(before);
        ShowErrorBox(why, QStringLiteral("错误信息"));
        return false;
    }
    m_undo->setClean();
    return true;
}
