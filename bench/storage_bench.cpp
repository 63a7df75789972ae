// Layout and paint times of the storage views for a folder of many children, printed as key=value
// lines; or, with --render, pictures of the views for a look by eye. The storage section's times
// (a drill-down from the double click to the painted section, a window resize) go through the
// storage state, as the window's do. The window's resize times are those of the application's own
// window showing the folder (and, for comparison, one of 9 children), at scale 1 and 2: each scale
// runs in a process of its own, since the scale is fixed when the application starts.
//   storage_bench [CHILDREN]                 times for a synthetic folder (default 100000 children)
//   storage_bench --window CHILDREN          the window's resize times only, at the scale of
//                                            QT_SCALE_FACTOR
//   storage_bench --render OUT_DIR [FOLDER]  PNGs of both renderings, the details panel and the
//                                            breadcrumb, of FOLDER scanned (or a synthetic tree)
#include "app/main_window_view.h"
#include "app/quivane_app.h"
#include "app/storage_state.h"
#include "app/treemap_section.h"
#include "bench_random.h"
#include "engines/disk_scanner.h"
#include "model/item_selection.h"
#include "theme/theme_manager.h"
#include "views/storage/breadcrumb_view.h"
#include "views/storage/color_rings_canvas_view.h"
#include "views/storage/sunburst_sectors.h"
#include "views/storage/treemap_canvas_view.h"
#include "views/storage/treemap_details_view.h"
#include "views/storage/treemap_layout.h"
#include "widgets/colors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using Random = BenchRandom;

const char* const kExtensions[] = {".mp4", ".jpg", ".zip", ".pdf", ".mp3", ".swift", ".dat", ".app", ".log", ""};

FileItemPtr node(const FileItemPtr& parent, const std::string& name, bool folder, int64_t size, Random& random) {
  const platform::Path url = (parent ? parent->url() : platform::Path("/bench")) / name;
  const int64_t count = folder ? 1 + int64_t(random.below(400)) : 1;
  return FileItem::make(url, name, folder, size, count, file_category::from(url, folder), std::nullopt, parent);
}

void attach(const FileItemPtr& folder, FileItemList children) {
  sortLargestFirst(children);
  int64_t total = 0, files = 0;
  for (const auto& child : children) total += child->size(), files += child->fileCount();
  folder->setSize(total);
  folder->setFileCount(files);
  folder->setChildren(std::move(children));
}

// A folder of `count` children of widely spread sizes; the larger ones are folders with two more
// levels below them.
FileItemPtr syntheticFolder(size_t count, uint64_t seed) {
  Random random(seed);
  auto root = FileItem::make("/bench/Home", "Home", true, 0, 0, FileCategory::other);
  FileItemList children;
  children.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const bool folder = i < 40 || random.below(10) == 0;
    const std::string name = (folder ? "Folder " : "file-") + std::to_string(i) +
                             (folder ? "" : kExtensions[random.below(std::size(kExtensions))]);
    const int64_t size = int64_t(random.below(1u << 20)) << (i < 12 ? 14 : i < 200 ? 8 : 0);
    auto child = node(root, name, folder, size, random);
    if (folder && i < 40) {
      FileItemList grand;
      const size_t n = 3 + random.below(12);
      for (size_t j = 0; j < n; ++j) {
        const bool sub = random.below(3) == 0;
        auto g = node(child, (sub ? "Sub " : "part-") + std::to_string(j) + (sub ? "" : kExtensions[j % 9]), sub,
                      int64_t(random.below(1u << 30)) >> random.below(6), random);
        if (sub) {
          FileItemList leaves;
          for (size_t k = 0; k < 3 + random.below(9); ++k)
            leaves.push_back(node(g, "leaf-" + std::to_string(k) + kExtensions[k % 9], false,
                                  int64_t(random.below(1u << 28)), random));
          attach(g, std::move(leaves));
        }
        grand.push_back(g);
      }
      attach(child, std::move(grand));
    }
    children.push_back(child);
  }
  attach(root, std::move(children));
  return root;
}

// Puts `top` below the scanned root: the storage state views only nodes of the tree it shows.
void graft(const FileItemPtr& top, const FileItemPtr& root) {
  top->setParent(root);
  FileItemList children = root->children() ? *root->children() : FileItemList{};
  children.push_back(top);
  root->setChildren(std::move(children));
}

double millis(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return double(timer.nsecsElapsed()) / 1e6;
}

void moveMouse(QWidget* widget, const QPointF& position) {
  QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void mouse(QWidget* widget, QEvent::Type type, const QPointF& position) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The events of a double click as a mouse sends them.
void doubleClick(QWidget* widget, const QPointF& position) {
  mouse(widget, QEvent::MouseButtonPress, position);
  mouse(widget, QEvent::MouseButtonRelease, position);
  mouse(widget, QEvent::MouseButtonDblClick, position);
  mouse(widget, QEvent::MouseButtonRelease, position);
}

// What the event loop does after an input event: lays out, paints what changed and deletes what
// was let go.
void settle() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Where the visualiser shows `item`: the centre of its treemap cell or the middle of its ring-1
// sector, in card-area coordinates.
std::optional<QPointF> pointOf(QWidget* visualizer, const FileItemPtr& item) {
  if (auto* treemap = qobject_cast<TreemapCanvasView*>(visualizer)) {
    for (const TreemapNode& node : treemap->nodes())
      if (node.item == item) return node.rect.center();
  } else if (auto* rings = qobject_cast<ColorRingsCanvasView*>(visualizer)) {
    for (const SunburstSector& sector : rings->sectors())
      if (sector.item == item && sector.level == 1) {
        const double angle = (sector.startAngle + sector.endAngle) / 2 * M_PI / 180;
        const double r = (sector.innerRadiusRatio + sector.outerRadiusRatio) / 2 * rings->ringRadius();
        return rings->ringCenter() + QPointF(r * std::cos(angle), r * std::sin(angle));
      }
  }
  return std::nullopt;
}

// The storage section at the window's sizes: drill-down into `big`, a child of `top`, from the
// double click to the painted section, and a window resize while `big` is viewed.
void runSection(ThemeManager& theme, const FileItemPtr& big) {
  // The section shows a tree once the scanner has one: a scan of a small folder gives it one.
  QTemporaryDir scanned;
  std::ofstream(QDir(scanned.path()).filePath("a.bin").toStdString()) << "x";
  const Environment environment = Environment::withHome(platform::pathFromQString(scanned.path()));
  DiskScanner scanner(environment);
  StorageState state(&scanner, environment);
  scanner.scan(platform::pathFromQString(scanned.path()), 4);
  while (scanner.isScanning() || !scanner.rootItem()) QApplication::processEvents(QEventLoop::AllEvents, 20);

  auto top = FileItem::make("/bench", "bench", true, 0, 0, FileCategory::other);
  Random random(11);
  FileItemList siblings{big};
  for (int i = 0; i < 6; ++i)
    siblings.push_back(node(top, "other-" + std::to_string(i), i % 2 == 0, big->size() / (4 + i), random));
  big->setParent(top);
  attach(top, std::move(siblings));
  graft(top, scanner.rootItem());

  // The window's content at its minimum size (1040 by 680 less the sidebar and the toolbar) and at
  // a larger one.
  const QSize small(809, 615), large(1009, 735);
  TreemapSection section(&state, &theme);
  section.resize(large);
  section.show();
  state.setViewedItem(top);
  settle();

  for (StorageVisualizerMode mode : {StorageVisualizerMode::colorRings, StorageVisualizerMode::treemap}) {
    const char* name = mode == StorageVisualizerMode::colorRings ? "rings" : "treemap";
    state.setVisualizerMode(mode);
    spinFor(300);  // the new visualiser's fade-in
    double fastest = 1e300, slowest = 0;
    bool drilled = true;
    for (int run = 0; run < 5; ++run) {
      state.setViewedItem(top);
      settle();
      QWidget* visualizer = section.visualizer();
      const std::optional<QPointF> at = pointOf(visualizer, big);
      if (!at) {
        drilled = false;
        break;
      }
      auto* card = static_cast<VisualizerFrame*>(visualizer)->cardArea();
      const double ms = millis([&] {
        doubleClick(card, *at);
        settle();
      });
      drilled = drilled && state.viewedItem() == big;
      fastest = std::min(fastest, ms), slowest = std::max(slowest, ms);
    }
    std::printf("section_%s_drilldown_ms=%.2f\n", name, fastest);
    std::printf("section_%s_drilldown_slowest_ms=%.2f\n", name, slowest);
    if (!drilled) std::printf("section_%s_drilldown=failed\n", name);

    double resize = 1e300;
    for (int run = 0; run < 6; ++run)
      resize = std::min(resize, millis([&] {
                          section.resize(run % 2 == 0 ? small : large);
                          settle();
                        }));
    std::printf("section_%s_resize_ms=%.2f\n", name, resize);
  }
  section.hide();
}

// A folder of `count` files of the sizes a real folder has: most small, a few large, spread
// (Pareto), so that nearly every one gets a treemap cell of its own.
FileItemPtr spreadFolder(size_t count, uint64_t seed) {
  Random random(seed);
  auto root = FileItem::make("/bench/Spread", "Spread", true, 0, 0, FileCategory::other);
  FileItemList children;
  children.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const double u = (double(random.below(1u << 30)) + 1) / double(1u << 30);
    const auto size = int64_t(1000 * std::pow(u, -1 / 1.2));
    const std::string name = "file-" + std::to_string(i) + std::string(random.below(30), 'x') +
                             kExtensions[random.below(std::size(kExtensions))];
    children.push_back(node(root, name, false, size, random));
  }
  attach(root, std::move(children));
  return root;
}

// A workspace that hands nothing to the desktop.
class QuietWorkspace : public platform::Workspace {
 public:
  void openUrl(const QUrl&) override {}
  void revealInFileManager(const platform::Path&) override {}
  void copyPathToClipboard(const platform::Path&) override {}
};

// The application's window on the storage section, resized between its smallest size and a larger
// one while it shows a folder of `count` files of spread sizes and, in turns, one of 9; per
// rendering the best of the resizes of each folder, from the resize to the painted window. A
// picture held during the resize is then let go: the *_rest_repaint lines time the painting at the
// new size that follows once the size rests.
int runWindow(size_t count) {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(ui::darkPalette());
  QTemporaryDir home;
  std::ofstream(QDir(home.path()).filePath("a.bin").toStdString()) << "x";
  ShellServices services{std::make_shared<QuietWorkspace>(),
                         [](QWidget*, const FolderPickerRequest&) { return std::optional<platform::Path>(); }};
  QuivaneApp app(Environment::withHome(platform::pathFromQString(home.path())), services);
  QMainWindow* window = app.window();
  MainWindowView* view = app.mainView();
  window->resize(1040, 680);
  window->show();
  view->setSelectedSection(NavigationSection::treemap);
  const DiskScanner* scanner = view->diskScanner();
  while (scanner->isScanning() || !scanner->rootItem()) QApplication::processEvents(QEventLoop::AllEvents, 20);

  // Each folder a child of its own parent, as a drill-down leaves it.
  auto placed = [scanner](FileItemPtr folder) {
    auto top = FileItem::make("/bench", "bench", true, 0, 0, FileCategory::other);
    folder->setParent(top);
    attach(top, {folder});
    graft(top, scanner->rootItem());
    return folder;
  };
  const FileItemPtr big = placed(spreadFolder(count, 7)), few = placed(syntheticFolder(9, 7));
  const QSize sizes[] = {QSize(1040, 680), QSize(1280, 800)};
  StorageState* state = view->storageState();
  auto* section = qobject_cast<TreemapSection*>(view->sectionPage());
  if (!section) {
    std::printf("window_resize=failed\n");
    return 1;
  }
  for (StorageVisualizerMode mode : {StorageVisualizerMode::colorRings, StorageVisualizerMode::treemap}) {
    const char* name = mode == StorageVisualizerMode::colorRings ? "rings" : "treemap";
    state->setVisualizerMode(mode);
    spinFor(300);  // the new visualiser's fade-in
    struct Best {
      double resize = 1e300, rest = 1e300;
    } bigBest, fewBest;
    int step = 0;
    for (int round = 0; round < 6; ++round)
      for (const FileItemPtr& folder : {big, few}) {
        state->setViewedItem(folder);
        settle();
        Best& best = folder == big ? bigBest : fewBest;
        auto* frame = static_cast<VisualizerFrame*>(section->visualizer());
        for (int i = 0; i < 3; ++i, ++step) {
          best.resize = std::min(best.resize, millis([&] {
                                   window->resize(sizes[step % 2]);
                                   settle();
                                 }));
          if (frame->isHoldingPicture())
            best.rest = std::min(best.rest, millis([&] {
                                   frame->releaseHeldPicture();
                                   settle();
                                 }));
        }
      }
    std::printf("window_%s_resize_ms=%.2f\n", name, bigBest.resize);
    if (bigBest.rest < 1e300) std::printf("window_%s_rest_repaint_ms=%.2f\n", name, bigBest.rest);
    std::printf("window_%s_resize_9_children_ms=%.2f\n", name, fewBest.resize);
    if (fewBest.rest < 1e300) std::printf("window_%s_rest_repaint_9_children_ms=%.2f\n", name, fewBest.rest);
  }
  window->hide();
  return 0;
}

// The window's resize lines of a process at `scale`, with the scale in their keys.
void runWindowAtScale(size_t count, int scale) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), QString::number(count)});
  if (!child.waitForFinished(600000) || child.exitCode() != 0) {
    std::printf("window_scale%d_resize=failed\n", scale);
    return;
  }
  const QString infix = scale == 1 ? QString() : QStringLiteral("_scale%1").arg(scale);
  for (QString line : QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    line.replace(QLatin1String("_resize"), infix + QLatin1String("_resize"));
    line.replace(QLatin1String("_rest"), infix + QLatin1String("_rest"));
    std::printf("%s\n", qPrintable(line));
  }
}

int runTimes(size_t count) {
  ThemeManager theme;
  ItemSelection selection;
  const FileItemPtr folder = syntheticFolder(count, 7);
  const FileItemList& items = *folder->children();
  auto noop = [](const FileItemPtr&) {};
  std::printf("children=%zu\n", items.size());

  // Best of three: the first run also pays for touching fresh memory.
  auto best = [](const std::function<void()>& work) {
    double fastest = 1e300;
    for (int i = 0; i < 3; ++i) fastest = std::min(fastest, millis(work));
    return fastest;
  };
  {
    // Best of seven: each layout's result is let go after its timing, so the next one writes into memory
    // already mapped, as the canvas's layouts at each new size do; freeing is not the layout's work. The
    // *_fresh_memory lines keep every result, so each layout also pays for mapping new pages.
    const QRectF rect(0, 0, 1000, 700), other(0, 0, 1010, 690);
    auto layouts = [&](const std::function<std::vector<TreemapNode>(const QRectF&)>& layout) {
      double reused = 1e300, fresh = 1e300;
      for (int i = 0; i < 7; ++i) {
        std::vector<TreemapNode> result;
        reused = std::min(reused, millis([&] { result = layout(rect); }));
      }
      std::vector<std::vector<TreemapNode>> kept;
      kept.reserve(3);
      for (int i = 0; i < 3; ++i) fresh = std::min(fresh, millis([&] { kept.push_back(layout(other)); }));
      return std::pair(reused, fresh);
    };
    const auto [plain, plainFresh] = layouts([&](const QRectF& r) { return TreemapLayout::computeLayout(items, r); });
    std::printf("treemap_layout_ms=%.2f\n", plain);
    std::printf("treemap_layout_fresh_memory_ms=%.2f\n", plainFresh);
    // The canvas: the order and shares once per folder, then a layout per size.
    std::optional<TreemapInput> input;
    const SharedItems shared = shareItems(items);
    std::printf("treemap_prepare_ms=%.2f\n", best([&] { input.emplace(shared); }));
    const auto [prepared, preparedFresh] =
        layouts([&](const QRectF& r) { return TreemapLayout::computeLayout(*input, r); });
    std::printf("treemap_relayout_ms=%.2f\n", prepared);
    std::printf("treemap_relayout_fresh_memory_ms=%.2f\n", preparedFresh);
  }
  std::vector<SunburstSector> sectors;
  std::printf("rings_sectors_ms=%.2f\n", best([&] { sectors = computeSunburstSectors(items, folder->size()); }));
  std::printf("rings_sector_count=%zu\n", sectors.size());

  {
    TreemapCanvasView view(&theme, items, &selection, noop, noop);
    view.resize(1000, 740);
    view.show();
    QApplication::processEvents();
    std::printf("treemap_first_paint_ms=%.2f\n", millis([&] { view.cardArea()->repaint(); }));
    const int index = view.nodeIndexAt(QPointF(50, 50));
    std::printf("treemap_hover_repaint_ms=%.2f\n", millis([&] {
                  moveMouse(view.cardArea(), QPointF(50, 50));
                  view.cardArea()->repaint();
                }));
    if (index >= 0) selection.setSelected(view.nodes()[size_t(index)].item);
    std::printf("treemap_selection_repaint_ms=%.2f\n", millis([&] { view.cardArea()->repaint(); }));
    // Best of six resizes between two sizes, each to the painted card (the events after a resize
    // lay out and paint it).
    double resize = 1e300;
    for (int run = 0; run < 6; ++run)
      resize = std::min(resize, millis([&] {
                          view.resize(run % 2 == 0 ? QSize(1100, 760) : QSize(1000, 740));
                          QApplication::processEvents();
                        }));
    std::printf("treemap_resize_relayout_paint_ms=%.2f\n", resize);
  }
  {
    ColorRingsCanvasView view(&theme, folder, items, &selection, noop, noop);
    view.resize(1000, 740);
    view.show();
    QApplication::processEvents();
    std::printf("rings_first_paint_ms=%.2f\n", millis([&] { view.cardArea()->repaint(); }));
    const QPointF c = view.ringCenter();
    const double R = view.ringRadius();
    std::printf("rings_hover_repaint_ms=%.2f\n", millis([&] {
                  moveMouse(view.cardArea(), c + QPointF(0.4 * R, 0.05 * R));
                  view.cardArea()->repaint();
                }));
    std::printf("rings_hover_move_ms=%.2f\n", millis([&] {
                  moveMouse(view.cardArea(), c + QPointF(0.05 * R, 0.7 * R));
                  view.cardArea()->repaint();
                }));
  }
  {
    selection.setSelected(nullptr);
    std::unique_ptr<TreemapDetailsView> details;
    std::printf("details_show_ms=%.2f\n", millis([&] {
                  details = std::make_unique<TreemapDetailsView>(&theme, folder, &selection, noop, noop);
                  details->resize(340, 800);
                  details->show();
                  QApplication::processEvents();
                  details->repaint();
                }));
    std::printf("details_selection_ms=%.2f\n", millis([&] {
                  selection.setSelected(items[3]);
                  QApplication::processEvents();
                  details->repaint();
                }));
  }
  runSection(theme, folder);
  std::fflush(stdout);
  for (int scale : {1, 2}) runWindowAtScale(count, scale);
  return 0;
}

FileItemPtr scanned(const QString& folder) {
  DiskScanner scanner;
  scanner.scan(platform::pathFromQString(folder), 4);
  while (scanner.isScanning() || !scanner.rootItem()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!scanner.isScanning() && !scanner.rootItem()) return nullptr;
  }
  return scanner.rootItem();
}

bool save(QWidget* widget, const QString& path) {
  QApplication::processEvents();
  return widget->grab().save(path);
}

int runRender(const QString& outDir, const QString& folderPath) {
  QDir().mkpath(outDir);
  ThemeManager theme;
  ItemSelection selection;
  const FileItemPtr root = folderPath.isEmpty() ? syntheticFolder(400, 3) : scanned(folderPath);
  if (!root) {
    std::fprintf(stderr, "nothing scanned\n");
    return 1;
  }
  // View the first child folder that has children, so the breadcrumb and "Up Level" show.
  FileItemPtr viewed = root;
  for (const auto& child : root->children() ? *root->children() : FileItemList{})
    if (child->isDirectory() && child->children() && !child->children()->empty()) {
      viewed = folderPath.isEmpty() ? root : child;
      break;
    }
  const FileItemList items = viewed->children() ? *viewed->children() : FileItemList{};
  auto noop = [](const FileItemPtr&) {};

  QWidget window;
  // The window's own background only: a style sheet would cascade into the views' labels.
  QPalette background = window.palette();
  background.setColor(QPalette::Window, QColor(0x12, 0x12, 0x16));
  window.setPalette(background);
  window.setAutoFillBackground(true);
  auto* column = new QVBoxLayout(&window);
  auto* crumb = new BreadcrumbView(&theme, viewed, noop, &window);
  column->addWidget(crumb);
  auto* row = new QHBoxLayout;
  auto* rings = new ColorRingsCanvasView(&theme, viewed, items, &selection, noop, noop, {}, &window);
  auto* treemap = new TreemapCanvasView(&theme, items, &selection, noop, noop, {}, &window);
  auto* details = new TreemapDetailsView(&theme, viewed, &selection, noop, noop, &window);
  details->setFixedWidth(330);
  row->addWidget(rings, 1);
  row->addWidget(treemap, 1);
  row->addWidget(details);
  column->addLayout(row, 1);
  window.resize(1800, 820);
  window.show();
  QApplication::processEvents();

  bool ok = save(&window, outDir + "/storage_plain.png");
  if (!items.empty()) selection.setSelected(items.front());
  const QPointF c = rings->ringCenter();
  moveMouse(rings->cardArea(), c + QPointF(0.05 * rings->ringRadius(), 0.45 * rings->ringRadius()));
  moveMouse(treemap->cardArea(), QPointF(treemap->cardArea()->width() * 0.8, treemap->cardArea()->height() * 0.8));
  ok = save(&window, outDir + "/storage_selected_hovered.png") && ok;
  rings->setMinSizeThreshold(sizeThresholds().back().bytes * 1024);
  treemap->setMinSizeThreshold(sizeThresholds().back().bytes * 1024);
  ok = save(&window, outDir + "/storage_filtered_empty.png") && ok;
  std::printf("rendered=%s\n", ok ? "yes" : "no");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(app);
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings of this program only, in a folder of its own.
  QTemporaryDir sandbox;
  qputenv("XDG_CONFIG_HOME", sandbox.path().toUtf8());
  // The application runs worker threads from the start, so its reference counts are atomic: so
  // are the bench's once a thread has run.
  std::thread([] {}).join();
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("QuivaneBench");
  QCoreApplication::setApplicationName("StorageBench");
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == "--window") return runWindow(size_t(args[2].toULongLong()));
  if (args.size() >= 3 && args[1] == "--render") return runRender(args[2], args.size() >= 4 ? args[3] : QString());
  const size_t count = args.size() >= 2 ? size_t(args[1].toULongLong()) : 100000;
  return runTimes(count == 0 ? 100000 : count);
}
