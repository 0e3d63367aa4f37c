#pragma once

class DataGrid;

// Colours the text of every row of `grid` by its item class (the row's xmlb), over the
// striped cells.
void ColourRowsByItemClass(DataGrid* grid);
