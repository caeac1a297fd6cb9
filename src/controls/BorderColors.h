#pragma once

#include "widgets/VclColor.h"

// How TTreeCombo colours itself by its filter state: whether the selection in its tree leaves
// some node unchecked, and so acts as a filter. Colours are 0x00BBGGRR values.
struct TBorderColors
{
    bool Filtered = false;                           // colour by filter state at all
    quint32 ColorNotFiltered = VclColor::Blue;       // border while every node is checked
    quint32 ColorFiltered = VclColor::Red;           // border while some node is unchecked
    bool colorCaption = false;                       // also colour the caption
    quint32 ColorCaptionFilter = VclColor::Black;    // caption while some node is unchecked
    quint32 ColorCaptionNotFilter = VclColor::Black; // caption while every node is checked
};
