// Layout: the board is 720 x 1280 (the design size, so it is shown at scale
// 1); the two check boxes sit at H/2 + 75 and H/2 - 15 (y up), their check
// marks 30 points from the box's left edge, the link buttons 20 points in
// from its right edge, and the OK button at the bottom.
#include "tools/contentgen/Agreement.h"

#include "tools/contentgen/Icons.h"
#include "tools/contentgen/Style.h"

namespace contentgen {

namespace {

using namespace style;

const TextStyle kBody{27, false, Script::Korean, kInk};

void checkBox(const std::string& path, const char* text) {
    Canvas c(640, 80);
    cairo_t* cr = c.cr();
    fillRounded(cr, 0, 0, 640, 80, 20, kLine);
    fillRounded(cr, 2, 2, 636, 76, 18, kWhite);
    fillRounded(cr, 10, 20, 40, 40, 8, kLine.darker(0.9));
    fillRounded(cr, 13, 23, 34, 34, 6, kWhite);
    drawText(cr, text, 285, 40, {27, true, Script::Korean, kInk}, 440);
    writePng(path, c.pixels());
}

}  // namespace

bool writeAgreementImages(const std::string& outDir) {
    const std::string dir = outDir + "/agree/";
    {
        Canvas c(720, 1280);
        cairo_t* cr = c.cr();
        setColour(cr, kCream);
        cairo_paint(cr);
        drawText(
            cr,
            "Quillora를 찾아 주셔서 감사합니다.\n\n"
            "게임을 시작하기 전에 아래의\n서비스 이용약관과 개인정보 처리방침을\n확인하고 동의해 주세요.\n\n"
            "각 항목의 [보기]를 누르면\n전체 내용을 볼 수 있습니다.",
            360, 360, kBody, 640);
        drawText(cr,
                 "· 두 항목에 모두 동의하시면 게임을 시작할 수 있습니다.\n"
                 "· 약관이 바뀌면 다음 실행 때 다시 안내해 드립니다.\n"
                 "· 동의하지 않으시면 게임을 이용하실 수 없습니다.",
                 360, 800, {23, false, Script::Korean, kSoftInk}, 660);
        writePng(dir + "Board.png", c.pixels());
    }
    {
        Canvas c(690, 130);
        cairo_t* cr = c.cr();
        fillRounded(cr, 0, 0, 690, 130, 30, kLavender);
        drawText(cr, "서비스 이용약관 동의", 345, 52, {40, true, Script::Korean, kWhite}, 620);
        drawText(cr, "Quillora", 345, 100, {22, true, Script::Latin, kWhite.withAlpha(0.85)});
        writePng(dir + "InBoard.png", c.pixels());
    }
    checkBox(dir + "CheckButton_Service.png", "서비스 이용약관 동의 (필수)");
    checkBox(dir + "CheckButton_Privacy.png", "개인정보 처리방침 동의 (필수)");
    {
        Canvas c(100, 48);
        softButton(c.cr(), 2, 2, 96, 44, 22, kSky);
        drawText(c.cr(), "보기", 50, 22, {24, true, Script::Korean, kWhite});
        writePng(dir + "LinkButton.png", c.pixels());
    }
    {
        Canvas c(340, 92);
        softButton(c.cr(), 2, 2, 336, 88, 42, kMint);
        drawText(c.cr(), "동의하고 시작하기", 170, 41, {32, true, Script::Korean, kWhite}, 300);
        writePng(dir + "OkButton.png", c.pixels());
    }
    {
        Canvas c(44, 44);
        drawIcon(c.cr(), Icon::Check, 22, 22, 44, kMint.darker(0.9));
        writePng(dir + "Check.png", c.pixels());
    }
    return true;
}

namespace {

// Paints RGBA pixels with their top-left corner at (x, y).
void paint(cairo_t* cr, const Pixels& p, double x, double y) {
    Canvas tmp(p.width, p.height);
    uint8_t* data = cairo_image_surface_get_data(tmp.surface());
    const int stride = cairo_image_surface_get_stride(tmp.surface());
    for (int yy = 0; yy < p.height; ++yy)
        for (int xx = 0; xx < p.width; ++xx) {
            const uint8_t* s = &p.rgba[(size_t(yy) * p.width + xx) * 4];
            const uint32_t a = s[3];
            reinterpret_cast<uint32_t*>(data + size_t(yy) * stride)[xx] =
                (a << 24) | ((s[0] * a / 255) << 16) | ((s[1] * a / 255) << 8) | (s[2] * a / 255);
        }
    cairo_surface_mark_dirty(tmp.surface());
    cairo_set_source_surface(cr, tmp.surface(), x, y);
    cairo_paint(cr);
}

}  // namespace

bool writeAgreementPreview(const std::string& outDir, const std::string& path) {
    // The scene as the agreement layer lays it out (y down here): the inner
    // board hangs 15 below the top, the boxes at H/2 - 75 and H/2 + 15, the
    // check marks 30 in from the boxes' left edge, the links 20 in from their
    // right edge, OK at the bottom; both boxes shown checked.
    auto load = [&](const char* name) {
        Pixels p;
        readPngFile(outDir + "/agree/" + name, p);
        return p;
    };
    const Pixels board = load("Board.png"), inner = load("InBoard.png"),
                 service = load("CheckButton_Service.png"), privacy = load("CheckButton_Privacy.png"),
                 link = load("LinkButton.png"), ok = load("OkButton.png"), check = load("Check.png");
    if (board.width == 0) return false;
    Canvas c(board.width, board.height);
    cairo_t* cr = c.cr();
    const double w = board.width, h = board.height;
    paint(cr, board, 0, 0);
    paint(cr, inner, (w - inner.width) / 2, 15);
    const double ys[2] = {h / 2 - 75, h / 2 + 15};
    const Pixels* boxes[2] = {&service, &privacy};
    const double left = (w - service.width) / 2, right = (w + service.width) / 2 - 20;
    for (int i = 0; i < 2; ++i) {
        paint(cr, *boxes[i], (w - boxes[i]->width) / 2, ys[i] - boxes[i]->height / 2.0);
        paint(cr, link, right - link.width, ys[i] - link.height / 2.0);
        paint(cr, check, left + 30 - check.width / 2.0, ys[i] - check.height / 2.0);
    }
    paint(cr, ok, (w - ok.width) / 2, h - 10 - ok.height);
    return writePng(path, c.pixels());
}

bool writeMakerLogo(const std::string& outDir) {
    Canvas c(480, 180);
    cairo_t* cr = c.cr();
    // A rounded mark with a V of two paint strokes, then the name.
    fillRounded(cr, 20, 30, 120, 120, 36, kLavender);
    cairo_move_to(cr, 50, 62);
    cairo_line_to(cr, 80, 122);
    cairo_line_to(cr, 110, 62);
    cairo_set_line_width(cr, 16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, kWhite);
    cairo_stroke(cr);
    circle(cr, 110, 62, 9);
    setColour(cr, kSun);
    cairo_fill(cr);
    drawText(cr, "Vantrel", 305, 84, {76, true, Script::Latin, kInk});
    drawText(cr, "GAMES", 305, 138, {22, true, Script::Latin, kSoftInk});
    return writePng(outDir + "/etc/CI_vantrel.png", c.pixels());
}

}  // namespace contentgen
