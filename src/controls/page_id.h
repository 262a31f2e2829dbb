// A page's id, and every id, each named once here: a page's model takes its
// own (`Id`), its catalogue row takes the model's, and the control table
// places the page's rows by the same name. A new page adds its id here.
#pragma once
#include <compare>
#include <cstdint>

namespace kromel {

struct TPageId {
  int32_t Value = -1;

  constexpr TPageId() = default;
  constexpr explicit TPageId(int32_t V) : Value(V) {}
  constexpr explicit operator int32_t() const { return Value; }
  friend constexpr bool operator==(TPageId, TPageId) = default;
  friend constexpr auto operator<=>(TPageId, TPageId) = default;

  // The pages of the page catalogue (session/pages).
  static const TPageId ChannelMixer, Volume, ABGrid, CLGrid, Curves, Curves2D, Mask;
  // The basic corrections panel and the window-wide controls.
  static const TPageId Basic;
  static const TPageId Window;
};

inline constexpr TPageId TPageId::ChannelMixer{0};
inline constexpr TPageId TPageId::Volume{1};
inline constexpr TPageId TPageId::ABGrid{2};
inline constexpr TPageId TPageId::CLGrid{3};
inline constexpr TPageId TPageId::Curves{4};
inline constexpr TPageId TPageId::Curves2D{5};
inline constexpr TPageId TPageId::Mask{6};
inline constexpr TPageId TPageId::Basic{7};
inline constexpr TPageId TPageId::Window{8};

}  // namespace kromel
