// UI figures: reloading a 203-cell recycling list, and laying out a 200-character Japanese page
// with a cold and a warm glyph cache. Prints figures; never fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Font.h"
#include "platform/Log.h"
#include "platform/RectTransform.h"
#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "platform/TextLayout.h"
#include "bench/AllocationCounter.h"


using namespace lanehop;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0, int n) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
}

struct Rows : ScrollListDataSource {
    int CellCount() override { return 203; }
    float CellSize(int i) override { return i % 5 == 0 ? 160.0f : 120.0f; }
    void FillCell(GameObject& cell, int index) override {
        Text* t = cell.GetComponent<Text>();
        if (!t) t = &cell.AddComponent<Text>();
        t->text = "Lv." + std::to_string(index);
    }
};

// 200 characters of Japanese with colour tags, as the game's help pages are written.
std::string Page() {
    const char* sentence =
        "ミッションを<color=#ffcc00>クリア</color>すると、経験値と<color=#00beff>エネタイト</"
        "color>がもらえるわ。"
        "装備品は強化するほど強くなるけど、失敗することもあるから気をつけてね。\n";
    std::string page;
    while (RichTextLength(page) < 200)
        page += sentence;
    std::string cut;
    RichTextPrefix(page, 200, cut);
    return cut;
}

}  // namespace

int main() {
    InitLog("warn");
    Font::Install();
    Engine::Reset();
    GameObject& canvas = Engine::Get().CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    std::printf("ui screen=%dx%d font=%s\n", Screen::width, Screen::height,
                Font::Get().hasFace() ? Font::Get().path().c_str() : "(built-in metrics)");

    // --- scroll list
    GameObject& go = Engine::Get().CreateObject("List", &canvas.transform());
    auto& rt = go.AddComponent<RectTransform>();
    rt.sizeDelta = Vector2(700, 1000);
    auto& list = go.AddComponent<ScrollList>();
    Rows rows;
    list.SetDataSource(&rows);
    list.SetScrollPosition(9000);
    for (int i = 0; i < 100; ++i)
        list.Reload();  // warm up
    const int reloads = 5000;
    long allocs = g_allocations;
    auto t0 = Clock::now();
    for (int i = 0; i < reloads; ++i)
        list.Reload();
    double reloadMs = MsSince(t0, reloads);
    allocs = g_allocations - allocs;
    std::printf("scroll list: 203 cells (120 and 160 tall) in a 700x1000 view, %d cells made\n",
                list.createdCells());
    std::printf("  reload: %.4f ms per reload (target 0.2 ms), %d reloads\n", reloadMs, reloads);
    std::printf("  heap allocations per reload after warm-up: %.2f\n", double(allocs) / reloads);
    const int scrolls = 5000;
    t0 = Clock::now();
    for (int i = 0; i < scrolls; ++i)
        list.SetScrollPosition(float((i * 37) % 20000));
    std::printf("  scroll to a new position: %.4f ms per move\n", MsSince(t0, scrolls));

    // --- text layout
    const std::string page = Page();
    TextSettings s;
    s.width = 640;
    s.height = 900;
    s.fontSize = 32;
    TextLayoutResult out;
    t0 = Clock::now();
    TextLayouter first;
    first.Layout(page, s, out);
    double firstMs = MsSince(t0, 1);
    std::printf("text: %d characters of Japanese with colour tags, 640x900 at size 32, %zu lines\n",
                RichTextLength(page), out.lines.size());
    std::printf("  first layout, ICU line iterator made: %.3f ms\n", firstMs);

    TextLayouter layouter;
    const int colds = 200;
    t0 = Clock::now();
    for (int i = 0; i < colds; ++i) {
        Font::Get().ClearCache();
        layouter.Layout(page, s, out);
    }
    std::printf("  layout, cold glyph cache: %.4f ms per layout\n", MsSince(t0, colds));
    const int warms = 5000;
    allocs = g_allocations;
    t0 = Clock::now();
    for (int i = 0; i < warms; ++i)
        layouter.Layout(page, s, out);
    double warmMs = MsSince(t0, warms);
    allocs = g_allocations - allocs;
    std::printf("  layout, warm glyph cache: %.4f ms per layout\n", warmMs);
    std::printf("  heap allocations per warm layout: %.2f\n", double(allocs) / warms);
    s.bestFit = true;
    s.minSize = 10;
    s.maxSize = 60;
    t0 = Clock::now();
    for (int i = 0; i < warms; ++i)
        layouter.Layout(page, s, out);
    std::printf("  best fit 10..60, warm: %.4f ms per layout (chose %d)\n", MsSince(t0, warms), out.fontSize);

    // A label that does not change is not laid out again.
    GameObject& label = Engine::Get().CreateObject("Label", &canvas.transform());
    label.AddComponent<RectTransform>().sizeDelta = Vector2(640, 900);
    auto& text = label.AddComponent<Text>();
    text.text = page;
    text.fontSize = 32;
    text.layout();
    t0 = Clock::now();
    for (int i = 0; i < warms; ++i)
        text.layout();
    std::printf("  unchanged label, per frame: %.5f ms (%ld layouts for %d frames)\n", MsSince(t0, warms),
                text.layoutCount() - 1, warms);
    return 0;
}
