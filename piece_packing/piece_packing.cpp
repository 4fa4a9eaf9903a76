/*
 * Grows rhombi by the kerf and lays them out on sheets in a single pass. In pack_rhombi, top and
 * sheet_index carry the position from row to row and from shape to shape, so pieces keep the order
 * of the input and no earlier sheet is filled again. Outlines take their side from grown_side,
 * while pieces_area uses the true sides and so leaves out kerf and gaps.
 */
#include "piece_packing.h"

#include <cmath>
#include <numbers>

namespace piece_packing {

double grown_side(double side, double acute_degrees, double by)
{
    // Moving a slanted side out by `by` lengthens the level side by by / sin at that end: side 10,
    // 30 degrees and by 1 give 10 + 2 / 0.5 = 14.
    return side + 2 * by / std::sin(acute_degrees * std::numbers::pi / 180);
}

double pieces_area(std::span<const RhombusShape> shapes)
{
    double area = 0;
    for (const RhombusShape &shape : shapes) {
        area += static_cast<double>(shape.count) * shape.side * shape.side *
                std::sin(shape.acute_degrees * std::numbers::pi / 180);
    }
    return area;
}

Packing pack_rhombi(std::span<const RhombusShape> shapes, const SheetSpec &sheet)
{
    Packing packing;
    double g = sheet.gap;
    double top = g; // of the next row
    std::size_t sheet_index = 0;
    bool sheet_used = false;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const RhombusShape &shape = shapes[k];
        if (shape.count == 0) {
            continue;
        }
        double angle = shape.acute_degrees * std::numbers::pi / 180;
        double c = std::cos(angle);
        double s = std::sin(angle);
        double a = grown_side(shape.side, shape.acute_degrees, sheet.kerf / 2);
        double height = a * s;
        double width = a * (1 + c);
        // Two neighbours in a row: their facing slanted sides gap / sin apart along x are gap apart.
        double step = a + g / s;
        double room = sheet.width - 2 * g - width;
        if (room < 0 || height > sheet.height - 2 * g) {
            packing.error = "a piece of shape " + std::to_string(k + 1) + " (side " +
                            std::to_string(shape.side) + ", grown " + std::to_string(a) +
                            ") does not fit on the sheet with the gaps";
            // Pieces of earlier shapes are still in the list here and sheets is still 0, so error
            // has to be read before either.
            return packing;
        }
        // room is what the first piece leaves, hence the + 1: squares of side 10 on a width of 100
        // with gap 2 and no kerf give room 86 and step 12, so 8 in a row.
        auto per_row = static_cast<std::size_t>(std::floor(room / step)) + 1;
        for (std::size_t i = 0; i < shape.count; ++i) {
            std::size_t column = i % per_row;
            // A sheet can change only at the start of a row; sheet_used keeps rounding in this sum
            // from leaving the first sheet empty.
            if (column == 0 && top + height > sheet.height - g && sheet_used) {
                ++sheet_index;
                top = g;
            }
            sheet_used = true;
            double x = g + static_cast<double>(column) * step;
            PlacedPiece piece;
            piece.shape = k;
            piece.index = i;
            piece.sheet = sheet_index;
            piece.outline = {Point{x, top + height}, Point{x + a, top + height}, Point{x + a + a * c, top},
                             Point{x + a * c, top}};
            piece.centre = {x + width / 2, top + height / 2};
            packing.pieces.push_back(piece);
            // A short last row also moves top on, so the next shape cannot share it.
            if (column + 1 == per_row || i + 1 == shape.count) {
                top += height + g;
            }
        }
    }
    packing.sheets = sheet_used ? sheet_index + 1 : 0;
    return packing;
}

} // namespace piece_packing
