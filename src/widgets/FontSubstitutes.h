#pragma once

// The forms are designed in Tahoma, which many systems lack. Where it is missing, a sans
// serif of similar width stands in, so texts fit the places the designs give them.
void install_font_substitutes();
