#pragma once
// Small items the device, marker, shortcut and plug-in windows are built
// from, on top of ImGui 1.86: selectable rows whose text is drawn unformatted
// (outside text such as device names is never an ImGui label or format), a
// text button with a coloured caption and a hover text.
// Items record their rectangles for tests as "<kind>:<index or label>".

#include <cstdint>
#include <string_view>

#include <imgui.h>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/frame_input.hpp"
#include "ui/toolkit/label.hpp"

namespace vorlane::ui::tools {

/// Whether this frame's input holds an unconsumed press of `keycode` (any
/// modifiers, repeats included); keypad Enter counts as Enter. False
/// without input.
bool key_pressed(const toolkit::FrameInput* input, std::int32_t keycode);

/// A selectable row showing `text` as written: an item numbered `id` (under
/// the id stack's top) without a label. With `full_width` the highlight
/// spans the available width, else the text's. Records "<kind>:<id>".
/// Gives whether it was clicked.
bool selectable_text(std::string_view kind, int id, std::string_view text, bool selected,
                     const toolkit::LabelStyle& style, bool full_width);

/// A standard button with our own caption (it is its id too, with `id_tag`
/// after "###" so the id stays the same in every language), the caption in
/// `caption` colour; faded and not clickable unless `enabled`. Records
/// "button:<id_tag>". Gives whether it was clicked.
bool text_button(std::string_view caption, std::string_view id_tag, toolkit::Color32 caption_colour,
                 bool enabled = true, ImVec2 size = ImVec2(0.0f, 0.0f));

/// The size `text_button` takes for `caption`.
ImVec2 text_button_size(std::string_view caption);

/// Shows `text` (drawn as written) as the hover text of the last item while
/// it is hovered, also when it is disabled.
void hover_text(std::string_view text);

}  // namespace vorlane::ui::tools
