#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>
#include <vector>

// The ids of the rows a view shows, in view order. A log's ids nearly always fit in 32 bits, so
// they are kept as such (half the memory of a million rows); the first id that does not fit
// turns the whole list to 64 bits.
class RowIds {
public:
    size_t size() const { return m_wide ? m_wideIds.size() : m_ids.size(); }
    bool empty() const { return size() == 0; }
    qint64 operator[](size_t i) const { return m_wide ? m_wideIds[i] : qint64(m_ids[i]); }

    void set(size_t i, qint64 id)
    {
        widenFor(id);
        if (m_wide)
            m_wideIds[i] = id;
        else
            m_ids[i] = qint32(id);
    }
    void insert(size_t at, qint64 id)
    {
        widenFor(id);
        if (m_wide)
            m_wideIds.insert(m_wideIds.begin() + qsizetype(at), id);
        else
            m_ids.insert(m_ids.begin() + qsizetype(at), qint32(id));
    }
    void append(const std::vector<qint64> &ids)
    {
        for (qint64 id : ids)
            widenFor(id);
        if (m_wide) {
            m_wideIds.insert(m_wideIds.end(), ids.begin(), ids.end());
        } else {
            for (qint64 id : ids)
                m_ids.push_back(qint32(id));
        }
    }
    void erase(size_t at)
    {
        if (m_wide)
            m_wideIds.erase(m_wideIds.begin() + qsizetype(at));
        else
            m_ids.erase(m_ids.begin() + qsizetype(at));
    }
    // The position of `id`, or -1.
    qsizetype indexOf(qint64 id) const
    {
        if (m_wide) {
            const auto it = std::find(m_wideIds.begin(), m_wideIds.end(), id);
            return it == m_wideIds.end() ? -1 : qsizetype(it - m_wideIds.begin());
        }
        if (!fits(id))
            return -1;
        const auto it = std::find(m_ids.begin(), m_ids.end(), qint32(id));
        return it == m_ids.end() ? -1 : qsizetype(it - m_ids.begin());
    }
    void clear()
    {
        std::vector<qint32>().swap(m_ids);
        std::vector<qint64>().swap(m_wideIds);
        m_wide = false;
    }
    bool isWide() const { return m_wide; }

private:
    static bool fits(qint64 id)
    {
        return id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max();
    }
    void widenFor(qint64 id)
    {
        if (m_wide || fits(id))
            return;
        m_wideIds.assign(m_ids.begin(), m_ids.end());
        std::vector<qint32>().swap(m_ids);
        m_wide = true;
    }

    std::vector<qint32> m_ids;
    std::vector<qint64> m_wideIds;
    bool m_wide = false;
};
