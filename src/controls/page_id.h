// A page's id. The pages are the page catalogue's rows (session/pages): each
// page model declares its own id, so a new page adds none here. Only the
// ids of what sits beside the pages are named below.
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

  // The basic corrections panel and the window-wide controls.
  static const TPageId Basic;
  static const TPageId Window;
};

inline constexpr TPageId TPageId::Basic{7};
inline constexpr TPageId TPageId::Window{8};

}  // namespace kromel
