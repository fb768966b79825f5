// Component set figures: filling and sorting a 100,000-row list view, and scrolling
// data grids end to end over a 1,000,000-row model that fetches in batches.
#include "ui/vxgrid.h"
#include "ui/vxlist.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

namespace {

class BatchModel : public QAbstractTableModel
{
public:
    // The model starts empty. Rows appear only through fetchMore, batch at a time, up to total.
    BatchModel(int total, int batch) : m_total(total), m_batch(batch) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_loaded;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 5;
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && m_loaded < m_total;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        // Each call adds the smaller of batch and what is left. With 1,000,000 rows and batches of
        // 1,000, every call adds 1,000, so reaching the end takes exactly 1,000 counted fetches.
        // Calls that add nothing are not counted.
        const int more = parent.isValid() ? 0 : qMin(m_batch, m_total - m_loaded);
        if (more <= 0)
            return;
        beginInsertRows({}, m_loaded, m_loaded + more - 1);
        m_loaded += more;
        endInsertRows();
        ++fetches;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Column 4 of every seventh row is null. Row 14, column 4 reports null and displays
        // nothing, while row 15, column 4 displays R15C4.
        if (role == VxIsNullRole)
            return index.column() == 4 && index.row() % 7 == 0;
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == 4 && index.row() % 7 == 0)
            return {};
        return QStringLiteral("R%1C%2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("COL%1").arg(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    int fetches = 0;

private:
    int m_total;
    int m_batch;
    int m_loaded = 0;
};

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

// Scrolls to the end until the model has nothing more to give, then back to the top.
double scrollEndToEnd(TvxDBGrid *grid, QScrollBar *bar, BatchModel *model)
{
    QElapsedTimer t;
    t.start();
    // Each jump to the bottom followed by an event pass lets the grid request the next batch. The
    // loop ends once the model is fully loaded.
    while (model->canFetchMore({})) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    // The repaints force a paint of the last screen and then the first screen inside the timed
    // span.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    bar->setValue(0);
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    return seconds(t);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform that is already chosen is kept; offscreen is only the fallback.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int listRows = 100000;

    TvxListView view;
    view.resize(800, 600);
    TvxListModel *model = view.listModel();
    model->setColumns({"NAME", "BYTES", "TABLESPACE", "CREATED"});
    model->setColumnAlignment(1, Qt::AlignRight);
    view.show();
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    // The 100,000 additions are bracketed by beginUpdate and endUpdate, and the repaint after them
    // is counted in the fill time.
    model->beginUpdate();
    for (int i = 0; i < listRows; ++i) {
        // Scattered values so that the sorts have real work to do.
        const quint32 scrambled = quint32(i) * 2654435761u;
        model->addItem(QStringList{QStringLiteral("OBJECT_%1").arg(scrambled % 1000003u),
                                   QLocale::c().toString(qint64(scrambled % 100000000u)),
                                   QStringLiteral("TS%1").arg(i % 13),
                                   QStringLiteral("2026-12-%1").arg(1 + i % 28)},
                       45);
    }
    model->endUpdate();
    view.viewport()->repaint();
    const double fill = seconds(t);
    figure("list fill 100000 rows", fill, "s");

    t.restart();
    view.clickColumn(1);
    view.viewport()->repaint();
    const double sortNumber = seconds(t);
    figure("list sort 100000 rows by number", sortNumber, "s");

    t.restart();
    // This is a second click on the same column, which the figure below reports as the reverse
    // sort.
    view.clickColumn(1);
    view.viewport()->repaint();
    figure("list reverse sort 100000 rows by number", seconds(t), "s");

    t.restart();
    view.clickColumn(0);
    view.viewport()->repaint();
    const double sortText = seconds(t);
    figure("list sort 100000 rows by text", sortText, "s");

    t.restart();
    view.selectAll();
    const QString captions = view.selectedCaptions();
    figure("list select all and caption text 100000 rows", seconds(t), "s");

    constexpr int gridRows = 1000000;
    {
        // data is declared before the grid, so the grid is destroyed first while the model it
        // points at still exists.
        BatchModel data(gridRows, 1000);
        TvxDBGridV grid;
        grid.resize(800, 600);
        grid.setDataModel(&data);
        grid.show();
        QCoreApplication::processEvents();
        const double scroll = scrollEndToEnd(&grid, grid.verticalScrollBar(), &data);
        figure("vertical grid scroll 1000000 rows end to end", scroll, "s");
        figure("vertical grid fetches", data.fetches, "batches");
    }
    {
        BatchModel data(gridRows, 1000);
        TvxDBGridH grid;
        grid.resize(800, 600);
        grid.setDataModel(&data);
        grid.show();
        QCoreApplication::processEvents();
        const double scroll = scrollEndToEnd(&grid, grid.horizontalScrollBar(), &data);
        figure("horizontal grid scroll 1000000 records end to end", scroll, "s");
        figure("horizontal grid fetches", data.fetches, "batches");
    }

    auto target = [](const char *name, double measured, double limit) {
        std::printf("target %s: %.3f <= %.3f %s\n", name, measured, limit,
                    measured <= limit ? "ok" : "MISSED");
    };
    target("list fill 100000 rows", fill, 0.5);
    target("list sort 100000 rows by number", sortNumber, 1.0);
    // Only an empty caption text fails the run. The two targets print ok or MISSED without
    // changing the exit code.
    return captions.isEmpty() ? 1 : 0;
}
