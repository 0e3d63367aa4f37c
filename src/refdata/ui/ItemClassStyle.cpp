/*
 * Installs a cell style on a grid that starts from the striped colours and replaces the text
 * colour with ItemClassColour of the row's xmlb, keeping the striped text colour when that result
 * is invalid.
 */
#include "refdata/ui/ItemClassStyle.h"

#include "grid/ui/DataGrid.h"
#include "refdata/ItemService.h"

void ColourRowsByItemClass(DataGrid* grid)
{
    grid->setCellStyle([grid](const QModelIndex& index, bool selected, const QPalette& palette) {
        DataGrid::CellColours c = DataGrid::stripedCell(index, selected, palette);
        const QColor colour =
            ItemClassColour(grid->model()->value(index.row(), QStringLiteral("xmlb")).toString());
        if (colour.isValid())
            c.text = colour;
        return c;
    });
}
