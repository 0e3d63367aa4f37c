#pragma once

#include <QDialog>

// Shows the current policy year; for operator 1 also the setting that shows the menu items kept
// hidden (ShowHidden in js.ini).
class TGdxtcs : public QDialog
{
    Q_OBJECT
public:
    explicit TGdxtcs(QWidget* parent = nullptr);
};
