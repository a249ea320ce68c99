/*
 * Draws the update window's content for one frame. update_window_state picks one of five states
 * from the view, and show_update_dialog hands off to that state's drawer. Each drawer lays out
 * rows with ImGui cursor arithmetic and sets flags on one shared UpdateWindowReport when its
 * buttons are clicked. Localised tables are chosen per language through tr. The install notice,
 * install label and install record name all follow update::update_replaces_program at compile
 * time, so they always match. digest_preview, update_size_text and release_notes turn manifest
 * fields into display strings, and bounded_text keeps long notes or errors from pushing the
 * buttons off screen.
 */
#include "ui/tools/update_window.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <imgui.h>

#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/frame_scope.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/local_format.hpp"
#include "ui/toolkit/row_end.hpp"
#include "ui/tools/card_items.hpp"
#include "ui/widgets/spinner.hpp"
#include "ui/widgets/widget_item.hpp"
#include "update/update_platform.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::Color32;
using toolkit::LabelStyle;
using toolkit::LocalText;
using toolkit::ThemePalette;
using toolkit::tr;

// The line shown next to the spinner while a download runs; it uses the body size and bold text,
// unlike the dimmer checking line.
constexpr LocalText kDownloadLine{
    "Đang tải và xác thực chữ ký SHA-256…", "Downloading & verifying SHA-256 signature…",
    "ダウンロードおよび SHA-256 検証中…",   "正在下载并校验 SHA-256 完整性…",
    "다운로드 및 SHA-256 서명 검증 중…",
};
// What the install does: where the program can swap itself, install and
// restart; here, save the verified package to Downloads and show it.
constexpr LocalText kRestartNotice{
    "Vorlane sẽ tự động cài đặt và mở lại sau vài giây.",
    "Vorlane will install the update and restart automatically.",
    "完了すると自動的に再起動します。",
    "完成后将自动安装并重新启动。",
    "완료되면 자동으로 설치 후 재시작됩니다.",
};
constexpr LocalText kSaveNotice{
    "Vorlane sẽ lưu bản cập nhật đã xác thực vào thư mục Downloads và mở thư mục đó cho bạn.",
    "Vorlane will save the verified update to your Downloads folder and show it there.",
    "検証済みのアップデートを Downloads フォルダに保存し、その場所を表示します。",
    "验证完成后，更新将保存到 Downloads 文件夹，并打开该文件夹。",
    "검증된 업데이트를 Downloads 폴더에 저장하고 해당 위치를 열어 드립니다.",
};
// This is a reference to one of the two tables, picked at compile time. kInstallButton and
// kNameInstall test the same constant, so the notice, the label and the recorded name always
// describe the same install.
constexpr const LocalText& kInstallNotice =
    update::update_replaces_program ? kRestartNotice : kSaveNotice;
// The English and Vietnamese lines name the update server.
constexpr LocalText kCheckingLine{
    "Đang kiểm tra bản cập nhật từ {}…",
    "Checking {} for updates…",
    "アップデートを確認しています…",
    "正在检查更新…",
    "업데이트 확인 중…",
};
constexpr LocalText kRetryButton{"Thử lại", "Try Again", "再試行", "重试", "다시 시도"};
constexpr LocalText kCloseButton{"Đóng", "Close", "閉じる", "关闭", "닫기"};
constexpr LocalText kRequiredNotice{
    "Bản cập nhật bắt buộc — vui lòng nâng cấp để tiếp tục sử dụng.",
    "Required update — please update to continue using Vorlane.",
    "必須アップデート — 続行するには更新してください。",
    "必选更新 — 请升级到新版本以继续使用。",
    "필수 업데이트 — 계속 사용하려면 업데이트해 주세요.",
};
constexpr LocalText kRestartButton{
    "Cập nhật & Khởi động lại", "Update & Restart", "更新して再起動", "更新并重启",
    "업데이트 및 재시작",
};
constexpr LocalText kSaveButton{
    "Lưu vào Downloads", "Save to Downloads", "Downloads に保存",
    "保存到 Downloads",  "Downloads에 저장",
};
constexpr const LocalText& kInstallButton =
    update::update_replaces_program ? kRestartButton : kSaveButton;
constexpr LocalText kLaterButton{"Để sau", "Later", "後で", "稍后", "나중에"};
constexpr LocalText kCheckAgainButton{"Kiểm tra lại", "Check Again", "再確認", "重新检查",
                                      "다시 확인"};
constexpr LocalText kUpToDateHeadline{
    "Bạn đang sử dụng phiên bản mới nhất", "You’re up to date",
    "お使いのバージョンは最新です",        "当前已是最新版本",
    "최신 버전을 사용 중입니다",
};

// Used when neither the chosen language nor English has notes. It is a plain string and not a
// LocalText, so it reads in English in every language.
constexpr std::string_view kFallbackNotes = "Performance improvements and workflow refinements.";

// Names the buttons record their rectangles under (the English labels).
constexpr std::string_view kNameRetry = "update:Try Again";
constexpr std::string_view kNameClose = "update:Close";
// This name must track kInstallButton's English label, so that the recorded rectangle keeps the
// "update:<English label>" form for either install kind.
constexpr std::string_view kNameInstall =
    update::update_replaces_program ? "update:Update & Restart" : "update:Save to Downloads";
constexpr std::string_view kNameLater = "update:Later";
constexpr std::string_view kNameCheckAgain = "update:Check Again";

// The body text size, shared by the download and checking rows.
constexpr float kDefaultText = toolkit::kTextBody.size;

// Adds vertical space through a zero-width Dummy item, which moves the cursor down by `points`
// plus the style's vertical item spacing.
void space(float points) {
  ImGui::Dummy(ImVec2(0.0f, points));
}

/// The row's items are centred on this height.
constexpr float kRowHeight = 20.0f;

// A label vertically centred in a row `kRowHeight` high begun at the cursor.
void row_label(std::string_view text, const LabelStyle& style) {
  const float h = toolkit::label_size(style, text).y;
  const float y = ImGui::GetCursorPosY();
  // Pads the top by half the spare height. For example, a 14-point label in the 20-point row gets
  // a 3-point pad. A label taller than the row gets no pad instead of a negative one.
  ImGui::SetCursorPosY(y + std::max(0.0f, (kRowHeight - h) * 0.5f));
  toolkit::label(text, style);
}

void spinner_row(std::string_view text, const LabelStyle& style) {
  const float y = ImGui::GetCursorPosY();
  // Centres the spinner in the row. SameLine then puts the label to its right, and the cursor goes
  // back to the row's top y so that row_label centres the text by itself and not relative to the
  // spinner's offset.
  ImGui::SetCursorPosY(y + (kRowHeight - widgets::kSpinnerSize) * 0.5f);
  widgets::spinner();
  ImGui::SameLine();
  ImGui::SetCursorPosY(y);
  row_label(text, style);
}

void show_update_progress(const ThemePalette& pal, toolkit::Language l) {
  spinner_row(tr(l, kDownloadLine), LabelStyle{kDefaultText, pal.text, true});
}

void show_update_checking(const ThemePalette& pal, toolkit::Language l) {
  // The host is placed through the table's own placeholder. The finished line then goes to the
  // label as plain text.
  const std::string line = toolkit::tr_format(l, kCheckingLine, update::update_host);
  spinner_row(line, LabelStyle{kDefaultText, pal.text_dim});
}

// Retry raises check_again. Close is offered only when the update is not required, so for a
// required update an error leaves Retry as the only button.
void show_update_error(UpdateWindowReport& report, bool required, toolkit::Language l) {
  if (plain_button(kNameRetry, tr(l, kRetryButton))) {
    report.check_again = true;
  }
  if (!required) {
    ImGui::SameLine();
    if (plain_button(kNameClose, tr(l, kCloseButton))) {
      report.close = true;
    }
  }
}

void show_update_required(const ThemePalette& pal, toolkit::Language l, float width) {
  // The width passed in is already narrowed by the caller to fit inside the warning box's margins.
  wrapped_label(tr(l, kRequiredNotice), LabelStyle{11.5f, pal.warning, true}, width);
}

void show_update_version_line(const update::UpdateCheckResult& r, const ThemePalette& pal,
                              float width) {
  const LabelStyle right_style{10.5f, pal.text_muted};
  // The right text is the running version followed by the size. When size_bytes is 0 the size part
  // is empty, and only "v<current>" shows.
  const std::string right = fmt::format("v{}{}", r.current_version, update_size_text(r.size_bytes));
  const float right_w = toolkit::label_size(right_style, right).x;
  const LabelStyle left_style{14.0f, pal.text, true};
  // The manifest's version may be any length: it gives way to the right text.
  const std::string left = toolkit::truncate_to_width(
      fmt::format("Vorlane v{}", r.latest_version), std::max(width - right_w - 8.0f, 0.0f),
      [&left_style](std::string_view t) { return toolkit::label_size(left_style, t).x; });
  const float y = ImGui::GetCursorPosY();
  // The height is measured on a fixed sample word rather than on the truncated text, so the row
  // height does not change with whatever the manifest's version holds.
  const float h = toolkit::label_size(left_style, "Vorlane").y;
  toolkit::label(left, left_style);
  toolkit::place_at_row_end(right_w);
  // Moves the right label down by half the height difference, so the smaller 10.5-point text sits
  // centred against the 14-point headline.
  ImGui::SetCursorPosY(y + (h - toolkit::label_size(right_style, right).y) * 0.5f);
  toolkit::label(right, right_style);
  // The cursor after the right label may sit above the bottom of the taller left label. Taking the
  // larger value keeps the next row from overlapping the headline.
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), y + h));
}

// The install button uses the accent fill with bold white text. Its height and horizontal padding
// come from the current frame style, so it lines up with the plain buttons beside it.
ButtonLook install_look(const ThemePalette& pal) {
  const AccentShades shades = accent_shades(pal);
  return ButtonLook{
      .fill = pal.accent,
      .fill_hovered = shades.hovered,
      .fill_pressed = shades.pressed,
      .rounding = 6.0f,
      .text = LabelStyle{toolkit::kTextButton.size, widgets::kWhite, true},
      .height = ImGui::GetFrameHeight(),
      .pad_x = ImGui::GetStyle().FramePadding.x,
  };
}

// The digest at the left; from the right edge the install button and, when
// the window may close, the button left of it that closes it.
void show_update_actions(const update::UpdateCheckResult& r, UpdateWindowReport& report,
                         const ThemePalette& pal, toolkit::Language l, bool required,
                         bool required_lifted) {
  const float y = ImGui::GetCursorPosY();
  const float h = ImGui::GetFrameHeight();
  const LabelStyle digest_style{10.0f, pal.text_muted};
  const std::string digest = digest_preview(r.sha256);
  // Centres the digest on the frame height, so it shares a baseline band with the buttons drawn
  // later on this row.
  ImGui::SetCursorPosY(y + (h - toolkit::label_size(digest_style, digest).y) * 0.5f);
  toolkit::label(digest, digest_style);

  const ButtonLook install = install_look(pal);
  const std::string_view install_text = tr(l, kInstallButton);
  // After the package was saved a required update may be closed: "Close",
  // not "Later", since there is nothing to come back to.
  const std::string_view close_text = tr(l, required_lifted ? kCloseButton : kLaterButton);
  const std::string_view close_name = required_lifted ? kNameClose : kNameLater;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The right-aligned group is the install button, plus the close button and one item spacing when
  // the update is not required. place_at_row_end then starts the group so that it ends at the
  // right edge.
  float total = look_button_width(install, install_text);
  if (!required) {
    total += plain_button_width(close_text) + spacing;
  }
  toolkit::place_at_row_end(total);
  // Goes back to the row's top, because the cursor was moved down to centre the digest.
  ImGui::SetCursorPosY(y);
  // The close button is drawn first, so that SameLine puts the install button to its right, at the
  // very edge.
  if (!required) {
    if (plain_button(close_name, close_text)) {
      report.close = true;
    }
    ImGui::SameLine();
  }
  if (look_button(kNameInstall, install, install_text).clicked) {
    report.install = true;
  }
}

// Check Again stays at the left edge, and Close is pushed to the right edge by its own measured
// width.
void show_update_recheck(UpdateWindowReport& report, toolkit::Language l) {
  if (plain_button(kNameCheckAgain, tr(l, kCheckAgainButton))) {
    report.check_again = true;
  }
  const std::string_view close_text = tr(l, kCloseButton);
  toolkit::place_at_row_end(plain_button_width(close_text));
  if (plain_button(kNameClose, close_text)) {
    report.close = true;
  }
}

// The one card style for both the available and the up-to-date cards, so the two states look the
// same around different content.
toolkit::FrameSpec card_frame(const ThemePalette& pal) {
  return toolkit::FrameSpec{.fill = pal.bg,
                            .stroke_width = 1.0f,
                            .stroke = pal.border,
                            .rounding = 7.0f,
                            .margins = {12.0f, 12.0f, 10.0f, 10.0f}};
}

void show_available(const UpdateView& view, const update::UpdateCheckResult& r,
                    UpdateWindowReport& report, const ThemePalette& pal, toolkit::Language l,
                    float width) {
  // This is true when the manifest marks the update as required but the view no longer enforces
  // it. The warning box still shows, the close button appears because view.required is false, and
  // it reads Close.
  const bool required_lifted = r.update_required && !view.required;
  if (view.required || required_lifted) {
    const toolkit::FrameSpec box{.fill = toolkit::with_alpha(pal.warning, 30),
                                 .stroke_width = 1.0f,
                                 .stroke = pal.warning,
                                 .rounding = 6.0f,
                                 .margins = {10.0f, 10.0f, 7.0f, 7.0f}};
    {
      toolkit::FrameScope frame(box, width);
      // The text is 20 points narrower than the box, so the wrapped text stays inside the box's
      // frame margins.
      show_update_required(pal, l, width - 20.0f);
    }
    space(8.0f);
  }
  // The card spans the window, and its right margin bounds the row's
  // right-aligned text.
  const float inner = width - 24.0f;
  {
    toolkit::FrameScope card(card_frame(pal), width);
    show_update_version_line(r, pal, inner);
    space(5.0f);
    // The "##" id keeps the notes text out of the widget id. Notes taller than
    // kUpdateNotesMaxHeight scroll inside their area instead of growing the card.
    bounded_text("##update_notes", release_notes(r, l), LabelStyle{12.0f, pal.text_dim}, inner,
                 kUpdateNotesMaxHeight);
  }
  // The outcome of the last install, drawn in the success colour below the card, only when the App
  // has one.
  if (view.notice) {
    space(8.0f);
    wrapped_label(*view.notice, LabelStyle{11.5f, pal.success}, width);
  }
  space(12.0f);
  // view.required, not required_lifted, decides whether the close button exists.
  show_update_actions(r, report, pal, l, view.required, required_lifted);
}

void show_up_to_date(UpdateWindowReport& report, const ThemePalette& pal, toolkit::Language l,
                     float width) {
  {
    // The card spans the window whatever its text.
    toolkit::FrameScope card(card_frame(pal), width);
    toolkit::label(tr(l, kUpToDateHeadline), LabelStyle{13.5f, pal.text, true});
    space(3.0f);
    toolkit::label(fmt::format("Vorlane v{}", update::app_version),
                   LabelStyle{11.5f, pal.text_muted});
  }
  space(12.0f);
  show_update_recheck(report, l);
}

}  // namespace

// The order decides ties. A running check hides an older available result, so a recheck shows the
// spinner instead of a stale card. An error outranks any kept result. With no result, or a result
// with no update, the state is UpToDate.
UpdateWindowState update_window_state(const UpdateView& view) noexcept {
  if (view.downloading) {
    return UpdateWindowState::Downloading;
  }
  if (view.checking) {
    return UpdateWindowState::Checking;
  }
  if (view.error) {
    return UpdateWindowState::Error;
  }
  if (view.result && view.result->update_available) {
    return UpdateWindowState::Available;
  }
  return UpdateWindowState::UpToDate;
}

// The leading " · " lets the text be appended directly after the version. For example, 3670016
// bytes is 3670016 / 1048576 = 3.5, which gives " · 3.5 MB".
std::string update_size_text(std::uint64_t size_bytes) {
  if (size_bytes == 0) {
    return {};
  }
  return fmt::format(" · {:.1f} MB", static_cast<double>(size_bytes) / 1048576.0);
}

std::string digest_preview(std::string_view sha256) {
  constexpr std::size_t kKept = 12;
  // Appended in place of a byte that does not begin a complete, well-formed sequence.
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out = "SHA-256: ";
  std::size_t i = 0;
  // `kept` counts code points, not bytes. A 64-character hex digest keeps its first 12 characters,
  // while a multi-byte input may take up to 48 bytes. An empty input gives "SHA-256: …".
  for (std::size_t kept = 0; kept < kKept && i < sha256.size(); ++kept) {
    const auto lead = static_cast<unsigned char>(sha256[i]);
    // The lead byte gives the sequence length: below 0x80 is 1 byte, 110xxxxx is 2, 1110xxxx is 3
    // and 11110xxx is 4. A stray continuation byte or any other lead byte gives 0, which is
    // invalid.
    const std::size_t len = lead < 0x80           ? 1
                            : (lead >> 5) == 0x6  ? 2
                            : (lead >> 4) == 0xE  ? 3
                            : (lead >> 3) == 0x1E ? 4
                                                  : 0;
    // A sequence cut short by the end of the input is invalid. For example, "ab" followed by a
    // lone 0xC3 keeps a and b, then one replacement, and the loop stops with i at the end.
    bool valid = len != 0 && i + len <= sha256.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      // Every following byte must be a 10xxxxxx continuation byte. Otherwise only the lead byte is
      // replaced, and the scan resumes at the very next byte.
      valid = (static_cast<unsigned char>(sha256[i + k]) & 0xC0) == 0x80;
    }
    if (valid) {
      out.append(sha256.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // An invalid byte uses up one of the 12 kept slots while advancing only one byte.
      ++i;
    }
  }
  out += "…";
  return out;
}

std::string_view release_notes(const update::UpdateCheckResult& result,
                               toolkit::Language language) noexcept {
  // English is the default. Vietnamese replaces it only when its own text is non-empty.
  std::string_view notes = result.notes_en;
  if (language == toolkit::Language::Vi && !result.notes_vi.empty()) {
    notes = result.notes_vi;
  }
  return notes.empty() ? kFallbackNotes : notes;
}

UpdateWindowReport show_update_dialog(const UpdateView& view, const ThemePalette& pal,
                                      toolkit::Language l) {
  UpdateWindowReport report;
  // Clamped to at least 1, so wrapping, truncation and frame widths never receive zero or a
  // negative width from a collapsed window.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  switch (update_window_state(view)) {
    case UpdateWindowState::Downloading:
      show_update_progress(pal, l);
      space(6.0f);
      wrapped_label(tr(l, kInstallNotice), LabelStyle{11.5f, pal.text_muted}, width);
      break;
    case UpdateWindowState::Checking:
      show_update_checking(pal, l);
      break;
    case UpdateWindowState::Error:
      // The error text can be long server output. It is drawn as written, in a scrolling area
      // capped like the notes, with the buttons 12 points below.
      bounded_text("##update_error", *view.error, LabelStyle{12.0f, pal.danger}, width,
                   kUpdateNotesMaxHeight);
      space(12.0f);
      show_update_error(report, view.required, l);
      break;
    case UpdateWindowState::Available:
      show_available(view, *view.result, report, pal, l, width);
      break;
    case UpdateWindowState::UpToDate:
      show_up_to_date(report, pal, l, width);
      break;
  }
  return report;
}

std::vector<toolkit::LocalText> update_window_texts() {
  // Both installs' texts: which one a build draws is a platform constant.
  return {kDownloadLine, kRestartNotice, kSaveNotice,       kCheckingLine,
          kRetryButton,  kCloseButton,   kRequiredNotice,   kRestartButton,
          kSaveButton,   kLaterButton,   kCheckAgainButton, kUpToDateHeadline};
}

}  // namespace vorlane::ui::tools
