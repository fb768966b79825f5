/*
 * Turns a table model's working definition, compared with its loaded snapshot, into CREATE, ALTER
 * and DROP scripts, and hands the physical clauses to the storage clause. Columns read from the
 * dictionary carry a 1-based tag that snapshotOf uses to find their loaded form; tag 0 marks a
 * column the user added. NeedsRecreate chooses the path: GetCreateScript writes the whole table
 * with its comments, while GetAlterScript writes only ADD and MODIFY lines, storage alters and
 * changed comments. Nested-table storage is read separately and written only in text output or
 * when the source is shown.
 */
#include "ddl/tableddl.h"

#include "core/vxconnection.h"

#include "core/vxtext.h"

TvxTableDDL::TvxTableDDL(const TvxTableModel &model, const TvxStorageClause &storage,
                         TvxTableDDLOptions options)
    : m_model(model), m_storage(storage), m_opt(std::move(options))
{
}

QString TvxTableDDL::nestedTableSql()
{
    return QStringLiteral("SELECT PARENT_TABLE_COLUMN, TABLE_NAME FROM ALL_NESTED_TABLES WHERE "
                          "OWNER = :OWNER AND PARENT_TABLE_NAME = :NAME");
}

QList<std::pair<QString, QString>> TvxTableDDL::readNestedTables(VxConnection &connection,
                                                                 const TvxTableDefinition &t)
{
    QList<std::pair<QString, QString>> nested;
    // Before version 8.0, or for a table without user-type columns, the query is not run and the
    // list is empty. Each pair is the parent column and the table that stores it.
    if (connection.serverVersion() < 80000 || !t.userTypeColumns)
        return nested;
    for (const QStringList &r :
         connection.queryRows(nestedTableSql(), {{QStringLiteral("OWNER"), t.owner},
                                                 {QStringLiteral("NAME"), t.name}}))
        nested.append({r.value(0), r.value(1)});
    return nested;
}

QString TvxTableDDL::columnField(const QString &name)
{
    // Pads the quoted name to 31 characters so the types line up. A longer name is not cut; it
    // only gets no padding.
    return QuoteName(name).leftJustified(31);
}

QString TvxTableDDL::tableName() const
{
    // The options' prefix is put in front as given. Unlike the ALTER TABLE and DROP headers, this
    // adds no owner of its own.
    return m_opt.prefix + QuoteName(m_model.working().name);
}

QString TvxTableDDL::typeText(const TvxTableColumn &c) const
{
    // Type and length are trimmed, and the length gets parentheses only when it is not blank. For
    // example, type VARCHAR2 with length "20" gives the padded name followed by VARCHAR2(20).
    QString text = columnField(c.name) + c.type.trimmed();
    if (!c.length.trimmed().isEmpty())
        text += QLatin1Char('(') + c.length.trimmed() + QLatin1Char(')');
    return text;
}

const TvxTableColumn *TvxTableDDL::snapshotOf(const TvxTableColumn &column) const
{
    // Loaded columns are matched by the position they were read with, so renames and
    // inserted rows do not confuse which column changed.
    const QList<TvxTableColumn> &base = m_model.snapshot().columns;
    // Tag 0 (an added column) or a tag past the snapshot's size gives null; tag 3 maps to snapshot
    // index 2.
    if (column.tag <= 0 || column.tag > base.size())
        return nullptr;
    return &base[column.tag - 1];
}

bool TvxTableDDL::NeedsRecreate() const
{
    // A new table, text output, a shown source or a storage change that needs it always takes the
    // CREATE path.
    if (m_opt.isNew || m_opt.textOutput || m_opt.sourceShown || m_storage.NeedsRecreate())
        return true;
    const QList<TvxTableColumn> &cols = m_model.working().columns;
    int loaded = 0;
    // Loaded columns must keep their loaded order with no gaps and keep their names. Tags 1 then 3
    // fail on 3 != 2, and a rename fails the name check. Added columns are skipped because ALTER
    // can add them.
    for (const TvxTableColumn &c : cols) {
        if (c.tag == 0)
            continue;
        const TvxTableColumn *base = snapshotOf(c);
        if (c.tag != loaded + 1 || !base || c.name != base->name)
            return true;
        ++loaded;
    }
    // If every loaded column is still present, loaded equals the snapshot size; fewer means a
    // column was removed, which also forces a re-create.
    return loaded < m_model.snapshot().columns.size();
}

QString TvxTableDDL::recreateRefusal() const
{
    // Only the two kinds that cannot be re-created give a message; a heap table gives an empty
    // string.
    switch (m_model.snapshot().tableKind) {
    case StorageTableKind::IndexOrganized:
        return QStringLiteral("索引構成表は再作成できません。コメントと列の追加のみ反映できます。");
    case StorageTableKind::External:
        return QStringLiteral("外部表は再作成できません。コメントと列の追加のみ反映できます。");
    case StorageTableKind::Heap:
        break;
    }
    return QString();
}

void TvxTableDDL::GetCreateScript(QStringList &lines) const
{
    const TvxTableDefinition &d = m_model.working();
    const bool temporary = m_storage.values().kind == StorageKind::Temporary;
    QString header = (temporary ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ")
                                : QStringLiteral("CREATE TABLE ")) +
                     tableName();
    if (d.isObjectTable()) {
        // The type's owner is written only when it is set and differs from the table's owner.
        const QString typePrefix = d.typeOwner.trimmed().isEmpty() || d.typeOwner == d.owner
                                       ? QString()
                                       : QuoteName(d.typeOwner) + QLatin1Char('.');
        header += QStringLiteral(" OF ") + typePrefix + QuoteName(d.typeName);
    }
    lines << header;
    QStringList elements;
    for (const TvxTableColumn &c : d.columns) {
        // Columns with a blank name are skipped here and in the comment loop below.
        if (c.name.trimmed().isEmpty())
            continue;
        const QString def = c.defaultValue.trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral(" DEFAULT ") + c.defaultValue.trimmed();
        const QString notNull = c.required ? QStringLiteral(" NOT NULL") : QString();
        // An object table takes its columns from the type, so a column line is written only to add
        // DEFAULT or NOT NULL. A plain table lists every named column with its type.
        if (d.isObjectTable()) {
            if (!def.isEmpty() || c.required)
                elements << QStringLiteral("    ") + columnField(c.name) + def + notNull + ",";
        } else {
            elements << QStringLiteral("    ") + typeText(c) + def + notNull + ",";
        }
    }
    // The same flag decides both the trailing storage clause and whether primary and unique keys
    // get USING INDEX.
    const bool physical = m_opt.showStorage || m_opt.textOutput;
    for (const TvxTableConstraint &c : d.constraints) {
        const QString head = QStringLiteral("    CONSTRAINT ") + QuoteName(c.name);
        const bool disabled = c.status.trimmed() == QLatin1String("DISABLED");
        const bool key = c.kind == QLatin1String("P") || c.kind == QLatin1String("U");
        // For a key, the index lines from m_usingIndex, when it is set, follow the USING INDEX
        // line, and the comma goes on the last of them. DISABLE is not written on this path.
        if (key && physical) {
            elements << head + QLatin1Char(' ') + c.typeText + QLatin1Char(' ') + c.parameter +
                            QStringLiteral(" USING INDEX");
            if (m_usingIndex)
                elements << m_usingIndex(c);
            elements.last() += QLatin1Char(',');
        } else {
            elements << head + QLatin1Char(' ') + c.typeText + QLatin1Char(' ') + c.parameter +
                            (disabled ? QStringLiteral(" DISABLE") : QString()) + ",";
        }
    }
    // Every element ends in a comma, so chopping the last one leaves a valid list. With no
    // elements the parentheses are left out.
    if (!elements.isEmpty()) {
        elements.last().chop(1);
        lines << QStringLiteral("(") << elements << QStringLiteral(")");
    }
    if (d.tableKind == StorageTableKind::IndexOrganized)
        lines << QStringLiteral("ORGANIZATION INDEX");
    if (d.userTypeColumns && (m_opt.textOutput || m_opt.sourceShown))
        for (const auto &[column, table] : m_nested)
            lines << QStringLiteral("NESTED TABLE ") + column + QStringLiteral(" STORE AS ") +
                         table;
    if (physical)
        m_storage.GetCreateClause(lines);
    // The slash ends the CREATE; each COMMENT statement below gets its own slash.
    lines << QStringLiteral("/");
    // An empty comment is not written, since a new table has nothing to clear.
    if (!d.comment.isEmpty())
        lines << QStringLiteral("COMMENT ON TABLE ") + tableName() + QStringLiteral(" IS ") +
                     QuoteStr(d.comment)
              << QStringLiteral("/");
    for (const TvxTableColumn &c : d.columns)
        if (!c.name.trimmed().isEmpty() && !c.comment.isEmpty())
            lines << QStringLiteral("COMMENT ON COLUMN ") + tableName() + QLatin1Char('.') +
                         QuoteName(c.name) + QStringLiteral(" IS ") + QuoteStr(c.comment)
                  << QStringLiteral("/");
}

void TvxTableDDL::GetAlterScript(QStringList &lines) const
{
    const TvxTableDefinition &d = m_model.working();
    QStringList body;
    for (const TvxTableColumn &c : d.columns) {
        if (c.name.trimmed().isEmpty())
            continue;
        const QString def = c.defaultValue.trimmed();
        if (c.tag != 0) {
            const TvxTableColumn *base = snapshotOf(c);
            // A tag with no snapshot entry yields no line for that column.
            if (!base)
                continue;
            const bool defaultChanged = def != base->defaultValue.trimmed();
            const bool requiredChanged = c.required != base->required;
            // Any difference writes the full type again, while DEFAULT and NULL parts are added
            // only if they changed. A removed default becomes DEFAULT NULL, and a cleared required
            // flag becomes NULL.
            if (c.type != base->type || c.length != base->length || defaultChanged ||
                requiredChanged) {
                QString line = QStringLiteral("MODIFY(") + typeText(c);
                if (defaultChanged)
                    line += def.isEmpty() ? QStringLiteral(" DEFAULT NULL")
                                          : QStringLiteral(" DEFAULT ") + def;
                if (requiredChanged)
                    line += c.required ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL");
                body << line + QLatin1Char(')');
            }
        } else {
            body << QStringLiteral("ADD(") + typeText(c) +
                        (def.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + def) +
                        (c.required ? QStringLiteral(" NOT NULL") : QString()) + QLatin1Char(')');
        }
    }
    // Storage changes join the same ALTER TABLE body. The statement is written only when the body
    // is not empty.
    if (m_opt.showStorage)
        m_storage.GetAlterClause(body);
    if (!body.isEmpty())
        lines << QStringLiteral("ALTER TABLE ") + QuoteName(d.owner) + QLatin1Char('.') +
                     QuoteName(d.name)
              << body << QStringLiteral("/");
    // Partition changes follow as separate statements after the ALTER TABLE.
    if (m_opt.showStorage)
        m_storage.GetPartitionAlterScript(lines);
    // Comparing with the snapshot also writes the comment when it was cleared to empty.
    if (d.comment != m_model.snapshot().comment)
        lines << QStringLiteral("COMMENT ON TABLE ") + tableName() + QStringLiteral(" IS ") +
                     QuoteStr(d.comment)
              << QStringLiteral("/");
    for (const TvxTableColumn &c : d.columns) {
        if (c.name.trimmed().isEmpty())
            continue;
        // An added column has no earlier comment, so it gets a COMMENT only when its text is not
        // empty.
        const TvxTableColumn *base = c.tag ? snapshotOf(c) : nullptr;
        const QString before = base ? base->comment : QString();
        if (c.comment != before)
            lines << QStringLiteral("COMMENT ON COLUMN ") + tableName() + QLatin1Char('.') +
                         QuoteName(c.name) + QStringLiteral(" IS ") + QuoteStr(c.comment)
                  << QStringLiteral("/");
    }
}

void TvxTableDDL::GetDropStatement(QStringList &lines, bool cascade) const
{
    // With cascade, CASCADE CONSTRAINTS drops referencing foreign keys instead of letting them
    // block the drop.
    lines << QStringLiteral("DROP TABLE ") + QuoteName(m_model.working().owner) + QLatin1Char('.') +
                 QuoteName(m_model.working().name) +
                 (cascade ? QStringLiteral(" CASCADE CONSTRAINTS") : QString())
          << QStringLiteral("/");
}
