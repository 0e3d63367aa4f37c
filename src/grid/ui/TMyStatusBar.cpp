/*
 * Status bar of sunken framed text panels, added left to right, and one control stretching over
 * the remaining width, without a size grip.
 */
#include "grid/ui/TMyStatusBar.h"

#include <QLabel>

TMyStatusBar::TMyStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

QLabel* TMyStatusBar::addPanel(const QString& text, int width)
{
    auto* label = new QLabel(text, this);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    // A width of 0 leaves the label as wide as its text.
    if (width > 0)
        label->setFixedWidth(width);
    addWidget(label);
    return label;
}

void TMyStatusBar::setFillingControl(QWidget* control)
{
    control->setParent(this);
    addWidget(control, 1);
}
