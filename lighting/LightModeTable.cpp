/*
 * Keeps the two mode lists as constant arrays and works out each mode's control groups through a
 * chain of checks for each keyboard variant. ModeItems returns a view of one array, and GroupsOf
 * hands the mode to the variant's rule. The RGB rule returns complete aggregates. The
 * single-colour rule starts from ModeGroups' defaults and changes only the sliders, the directions
 * and allHidden. In both rules the checks run in order, so the first case that matches wins.
 */
#include "lighting/LightModeTable.h"

#include <algorithm>
#include <iterator>

namespace light_mode_table {

namespace {

// Text ids run from 200 to 219 in list order. The last item maps to mode 0, which both variants
// show with every control hidden.
constexpr ModeItem kRgbItems[] = {
    {200, 1},  {201, 2},  {202, 3},  {203, 4},  {204, 5},  {205, 6},  {206, 7},
    {207, 8},  {208, 9},  {209, 10}, {210, 11}, {211, 12}, {212, 13}, {213, 14},
    {214, 15}, {215, 16}, {216, 17}, {217, 18}, {218, 19}, {219, 0},
};

// The single-colour keyboard lacks the two effects without a colour (texts 205 and 207).
constexpr ModeItem kSingleColorItems[] = {
    {200, 1},  {201, 2},  {202, 3},  {203, 4},  {204, 5},  {206, 6},  {208, 7},  {209, 8},  {210, 9},
    {211, 10}, {212, 11}, {213, 12}, {214, 13}, {215, 14}, {216, 15}, {217, 16}, {218, 17}, {219, 0},
};

// Linear search over a fixed array. N comes from the array type, so only real arrays bind, not
// pointers.
template <size_t N>
bool In(int mode, const int (&modes)[N]) {
  return std::find(std::begin(modes), std::end(modes), mode) != std::end(modes);
}

ModeGroups RgbGroups(int mode) {
  constexpr int kHorizontal[] = {11, 16, 18};
  if (mode == 0) return {true, Sliders::kNone, Directions::kNone, ColorGroup::kFollowSwitch, false};
  if (mode == 1) return {false, Sliders::kBrightness, Directions::kNone, ColorGroup::kFollowSwitch, false};
  // This must come before the 2-19 range below, because 6 and 8 fall inside it and would otherwise
  // get the colourful switch.
  if (mode == kSpectrumCycleMode || mode == kRainbowWheelMode)
    return {false, Sliders::kBoth, Directions::kNone, ColorGroup::kNoColor, false};
  if (mode == 10) return {false, Sliders::kBoth, Directions::kVertical, ColorGroup::kFollowSwitch, false};
  if (In(mode, kHorizontal))
    return {false, Sliders::kBoth, Directions::kHorizontal, ColorGroup::kFollowSwitch, false};
  // Mode 20 lies outside 2-19, so without this check it would fall through to the no-colour
  // default.
  if (mode == kPerKeyMode) return {false, Sliders::kBrightness, Directions::kNone, ColorGroup::kPerKey, true};
  // Every remaining mode in 2-19 (for example 2) shows both sliders and the switch, with no
  // direction.
  if (mode >= 2 && mode <= 19)
    return {false, Sliders::kBoth, Directions::kNone, ColorGroup::kFollowSwitch, false};
  // Any other id, such as 21 or a negative one, shows both sliders and the colour group without
  // colour.
  return {false, Sliders::kBoth, Directions::kNone, ColorGroup::kNoColor, false};
}

ModeGroups SingleColorGroups(int mode) {
  // These are the same effects as the RGB horizontal modes 11, 16 and 18. They are two lower
  // because texts 205 and 207 are missing from this list (text 210 maps to 11 on RGB and to 9
  // here).
  constexpr int kHorizontal[] = {9, 14, 16};
  ModeGroups groups;
  // This equals the field's default, and no branch below changes it.
  groups.color = ColorGroup::kUntouched;
  if (mode == 0) {
    groups.allHidden = true;
  } else if (mode == 1) {
    groups.sliders = Sliders::kBrightness;
  } else if (mode == 8) {
    groups.sliders = Sliders::kBoth;
    groups.directions = Directions::kVertical;
  } else if (In(mode, kHorizontal)) {
    groups.sliders = Sliders::kBoth;
    groups.directions = Directions::kHorizontal;
  } else {
    groups.sliders = Sliders::kBoth;
  }
  return groups;
}

}  // namespace

// Both arrays are namespace-scope constants with static storage, so the returned span stays valid
// for the whole run.
std::span<const ModeItem> ModeItems(bool rgb) {
  if (rgb) return kRgbItems;
  return kSingleColorItems;
}

ModeGroups GroupsOf(int mode, bool rgb) { return rgb ? RgbGroups(mode) : SingleColorGroups(mode); }

}  // namespace light_mode_table
