/*
 * Lists nine alignments row by row from the top, so value / 3 is the row and value % 3 the column.
 */
#pragma once
namespace rt {
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
}  // namespace rt
