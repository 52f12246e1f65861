// Draws the pictograms of the editor library's resource tree (icons and
// cursors) into src/resources/, and with "legacy" the tool-bar icons of the
// legacy editor (24 x 24, each tool its own) into src/legacy/resources/.
// Run once after changing it:
//   g++ -std=c++17 -fPIC make-kavrelga-icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o mkicons
//   QT_QPA_PLATFORM=offscreen ./mkicons ../../src/resources
//   QT_QPA_PLATFORM=offscreen ./mkicons ../../src/legacy/resources legacy
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// A cursor: a small arrow whose tip is the top-left pixel, with the symbol
// of the tool beside it.
void cursor(const QString &dir, const QString &name, QColor colour, const QString &symbol)
{
    // ARGB32 carries an alpha channel, which the transparent background needs. A new QImage holds
    // uninitialised pixels, so the fill below has to come before any drawing.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // The outline goes down the left edge, round the tail and out to (11, 9); closeSubpath then
    // draws the long slanted edge back to the tip.
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 13);
    arrow.lineTo(4, 10);
    arrow.lineTo(7, 15);
    arrow.lineTo(9, 14);
    arrow.lineTo(6, 9);
    arrow.lineTo(11, 9);
    arrow.closeSubpath();
    // The white outline round the black fill keeps the arrow visible on dark and on light
    // backgrounds.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    // With a pen one pixel wide centred on the outline, the half-pixel origin makes the tile cover
    // whole pixels, from 13 to 31 on both axes. The arrow ends at x = 11, so the two do not
    // overlap.
    p.drawRoundedRect(QRectF(13.5, 13.5, 17, 17), 3, 3);
    QFont f = p.font();
    // A pixel size, unlike a point size, does not depend on the screen resolution, so the symbol
    // fits the tile on every machine.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(13.5, 13.5, 17, 17), Qt::AlignCenter, symbol);
    p.end();
    // QImage picks the file format from the suffix of the name and does not create directories, so
    // main has to make cursors/ before the first call.
    img.save(dir + "/cursors/" + name);
}

// An icon: a coloured tile with a short symbol, size pixels square.
void icon(const QString &dir, const QString &name, QColor colour, const QString &symbol,
          int size = 32)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is the tile colour made 1.6 times darker. Its width does not scale with size, so
    // it looks slightly heavier on the 24 pixel icons.
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour);
    // The tile leaves a margin of one sixteenth on each side: 2 with a side of 28 at size 32, and
    // 1.5 with a side of 21 at size 24. The divisors are floating point because an integer 24 / 16
    // would give 1.
    const QRectF tile(size / 16.0, size / 16.0, size * 7 / 8.0, size * 7 / 8.0);
    p.drawRoundedRect(tile, size / 6.4, size / 6.4);
    QFont f = p.font();
    // Symbols of three characters such as POD get the smaller font so that they fit. The product
    // is formed before the integer division: at size 24 the sizes are 14 * 24 / 32 = 10 and 10 *
    // 24 / 32 = 7, whereas 24 / 32 taken first would be 0.
    f.setPixelSize((symbol.size() > 2 ? 10 : 14) * size / 32);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(tile, Qt::AlignCenter, symbol);
    p.end();
    img.save(dir + "/images/" + name);
}

// A turn arrow for the traffic-state dialog, rotated by angle degrees.
void turn(const QString &dir, const QString &name, int kind)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Round caps and joins soften the free end of the line and the corner of the left and right
    // arrows.
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // All four shapes enter from the bottom centre. The y axis points down, so driving ahead means
    // a falling y.
    path.moveTo(16, 30);
    QPointF tip;
    // The direction of travel at the tip. It has to be of unit length, because the arrow head
    // below is measured in multiples of it.
    QPointF d;
    // kind selects a path with fixed coordinates, and nothing is rotated. Any value other than 0,
    // 1 and 2 draws the turnaround.
    switch (kind) {
    case 0: // left
        path.lineTo(16, 14);
        path.lineTo(5, 14);
        tip = QPointF(5, 14);
        d = QPointF(-1, 0);
        break;
    case 1: // right
        path.lineTo(16, 14);
        path.lineTo(27, 14);
        tip = QPointF(27, 14);
        d = QPointF(1, 0);
        break;
    case 2: // straight
        path.lineTo(16, 3);
        tip = QPointF(16, 3);
        d = QPointF(0, -1);
        break;
    default: // turnaround
        path.lineTo(16, 10);
        // The ellipse spans x 8 to 16 and y 4 to 14. The arc starts at its right side, (16, 9),
        // runs counter-clockwise over the top and ends at (8, 9), from where the next line goes
        // down to the tip.
        path.arcTo(QRectF(8, 4, 8, 10), 0, 180);
        path.lineTo(8, 22);
        tip = QPointF(8, 22);
        d = QPointF(0, 1);
        break;
    }
    // The path is stroked while the painter still has its default empty brush. With the black
    // brush set earlier, the bends would be filled as areas.
    p.drawPath(path);
    // n is d turned by a quarter, so it gives the half width of the head. For the right turn, d =
    // (1, 0) and n = (0, 1) put the corners at (29, 14), (22, 18) and (22, 10).
    const QPointF n(-d.y(), d.x());
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({tip + d * 2, tip - d * 5 + n * 4, tip - d * 5 - n * 4}));
    p.end();
    img.save(dir + "/images/" + name);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and text drawing need the application object, so it comes first. It also takes Qt's
    // own options out of argc and argv, which leaves the tool's arguments for the checks below.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkicons <resources directory>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Only the exact word legacy switches the mode; any other second argument is ignored.
    const bool legacy = argc > 2 && qstrcmp(argv[2], "legacy") == 0;
    // mkpath creates missing parents and accepts a directory that is already there, so the tool
    // can be run again on the same tree.
    QDir().mkpath(dir + "/cursors");
    QDir().mkpath(dir + "/images");

    // The three tables share these colours, so a kind of object looks the same as icon, cursor and
    // legacy icon. The red of the emergency detectors is written out in their rows.
    const QColor road(70, 70, 70), node(40, 120, 200), control(200, 120, 30),
        detector(60, 150, 190), demand(40, 160, 90), misc(120, 80, 160);

    // The legacy mode writes its 24 pixel icons and returns, without cursors or turn arrows.
    if (legacy) {
        const struct
        {
            const char *name;
            QColor colour;
            const char *symbol;
        } legacyIcons[] = {
            {"add_conn.png", control, "+C"},
            {"add_crosswalk.png", control, "+#"},
            {"add_dt.png", detector, "+D"},
            {"add_edge.png", road, "+E"},
            {"add_edt.png", QColor(200, 40, 40), "+!"},
            {"add_junction.png", node, "+J"},
            {"add_node.png", node, "+N"},
            {"add_polygon.png", misc, "+P"},
            {"add_pt_stop.png", demand, "+B"},
            {"add_route.png", demand, "+R"},
            {"add_wa.png", control, "+W"},
            {"create_od_matrix.png", demand, "OD"},
            {"create_ped_od_matrix.png", demand, "POD"},
            {"full_connections_view.png", control, "FC"},
            {"nodes_join.png", node, "NN"},
            {"show_compositedetectors.png", detector, "CD"},
            {"show_connections.png", control, "C"},
            {"show_crosswalks.png", control, "#"},
            {"show_detectorgroups.png", detector, "G"},
            {"show_detectors.png", detector, "D"},
            {"show_edges.png", road, "E"},
            {"show_emergencydetectors.png", QColor(200, 40, 40), "!"},
            {"show_geometries.png", misc, "Ge"},
            {"show_lanes.png", road, "L"},
            {"show_markers.png", misc, "M"},
            {"show_marking.png", road, "Mk"},
            {"show_nodes.png", node, "N"},
            {"show_ptstops.png", demand, "B"},
            {"show_routes.png", demand, "R"},
            {"show_splits.png", road, "S"},
            {"show_stoplines.png", control, "|"},
            {"wireframe.png", road, "WF"},
        };
        for (const auto &i : legacyIcons)
            icon(dir, i.name, i.colour, QString::fromLatin1(i.symbol), 24);
        return 0;
    }
    // A row is all a new cursor needs. The symbols stay short because cursor() uses one font size
    // for all of them; in most rows a leading plus marks a tool that adds something.
    const struct
    {
        const char *name;
        QColor colour;
        const char *symbol;
    } cursors[] = {
        {"node_cursor.png", node, "N"},
        {"junction_cursor.png", node, "J"},
        {"edge_cursor.png", road, "E"},
        {"lane_cursor.png", road, "L"},
        {"split_cursor.png", road, "S"},
        {"stopline_cursor.png", control, "|"},
        {"crosswalk_cursor.png", control, "#"},
        {"connection_cursor.png", control, "C"},
        {"route_cursor.png", demand, "R"},
        {"detector_cursor.png", detector, "D"},
        {"edetector_cursor.png", QColor(200, 40, 40), "!"},
        {"dt_group_cursor.png", detector, "G"},
        {"composite_dt_cursor.png", detector, "CD"},
        {"pt_stop_cursor.png", demand, "B"},
        {"pdt_cursor.png", detector, "P"},
        {"wa_cursor.png", control, "W"},
        {"taz_cursor.png", demand, "Z"},
        {"add_conn_cursor.png", control, "+C"},
        {"add_crosswalk_cursor.png", control, "+#"},
        {"add_dt_cursor.png", detector, "+D"},
        {"add_edge_cursor.png", road, "+E"},
        {"add_edt_cursor.png", QColor(200, 40, 40), "+!"},
        {"add_junction_cursor.png", node, "+J"},
        {"add_mid_point_cursor.png", road, "+M"},
        {"add_node_cursor.png", node, "+N"},
        {"add_polygon_cursor.png", misc, "+P"},
        {"add_pt_stop_cursor.png", demand, "+B"},
        {"add_rect_cursor.png", misc, "+[]"},
        {"add_route.png", demand, "+R"},
        {"add_taz_cursor.png", demand, "+Z"},
        {"add_wa_cursor.png", control, "+W"},
        {"join_dt_groups_cursor.png", detector, "GG"},
        {"join_nodes_cursor.png", node, "NN"},
        {"paste_cursor.png", misc, "V"},
    };
    // The name is used as the file name unchanged, suffix included, so add_route.png lands in
    // cursors/ without the _cursor ending of the other rows.
    for (const auto &c : cursors)
        cursor(dir, c.name, c.colour, QString::fromLatin1(c.symbol));

    const struct
    {
        const char *name;
        QColor colour;
        const char *symbol;
    } icons[] = {
        {"add_conn.png", control, "+C"},
        {"add_crosswalk.png", control, "+#"},
        {"add_dt.png", detector, "+D"},
        {"add_edge.png", road, "+E"},
        {"add_edge_group.png", road, "+EE"},
        {"add_edt.png", QColor(200, 40, 40), "+!"},
        {"add_junction.png", node, "+J"},
        {"add_node.png", node, "+N"},
        {"add_polygon.png", misc, "+P"},
        {"add_pt_stop.png", demand, "+B"},
        {"add_taz.png", demand, "+Z"},
        {"add_wa.png", control, "+W"},
        {"create_od_matrix.png", demand, "OD"},
        {"create_traffic_state.png", demand, "TS"},
        {"edit-copy.png", misc, "Cp"},
        {"edit-paste.png", misc, "Ps"},
        {"full_connections_view.png", control, "FC"},
        {"nodes_join.png", node, "NN"},
        {"wireframe.png", road, "WF"},
        {"show_geometries.png", misc, "Ge"},
        {"show_edgegroups.png", road, "EG"},
        {"show_edges.png", road, "E"},
        {"show_lanes.png", road, "L"},
        {"show_ptstops.png", demand, "B"},
        {"show_marking.png", road, "Mk"},
        {"show_nodes.png", node, "N"},
        {"show_connections.png", control, "C"},
        {"show_crosswalks.png", control, "#"},
        {"show_stoplines.png", control, "|"},
        {"show_routes.png", demand, "R"},
        {"show_emergencydetectors.png", QColor(200, 40, 40), "!"},
        {"show_detectors.png", detector, "D"},
        {"show_detectorgroups.png", detector, "G"},
        {"show_compositedetectors.png", detector, "CD"},
        {"show_tazs.png", demand, "Z"},
        {"show_markers.png", misc, "M"},
        {"add_pdt.png", detector, "+P"},
        {"create_ped_od_matrix.png", demand, "POD"},
        {"db_setup.png", misc, "DB"},
        {"download_all_skel_from_db.png", misc, "vA"},
        {"download_from_db.png", misc, "v"},
        {"download_join_rect_from_db.png", misc, "v+"},
        {"download_rect_from_db.png", misc, "v[]"},
        {"join_dt_groups.png", detector, "GG"},
        {"upload_sel_to_db.png", misc, "^S"},
        {"upload_to_db.png", misc, "^"},
    };
    // No size is passed, so these icons get the default of 32 pixels.
    for (const auto &i : icons)
        icon(dir, i.name, i.colour, QString::fromLatin1(i.symbol));
    // The numbers have to match the cases of the switch in turn().
    turn(dir, "turn_left.png", 0);
    turn(dir, "turn_right.png", 1);
    turn(dir, "turn_straight.png", 2);
    turn(dir, "turn_turnaround.png", 3);
    return 0;
}
