#pragma once

#include "analysis/AnalysisTypes.h"
#include "core/ZeroedStorage.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace zanalysis
{

// Rows x columns of plain records. Storage only grows, and a rebuild reserves twice the asked
// columns, so a hot path that asks for varying sizes up to a bound allocates at most once.
// A rebuild discards the previous contents (every element reads as the default value).
template <typename T>
class CArrayGeneric
{
public:
    explicit CArrayGeneric (const T& defaultValue = T {}, int rows = 0, int columns = 0)
        : defaultValue (defaultValue)
    {
        if (rows > 0)
            rebuild (rows, std::max (0, columns));
    }

    CArrayGeneric (const CArrayGeneric& other)
        : storage (other.storage), numRows (other.numRows), numColumns (other.numColumns),
          defaultValue (other.defaultValue)
    {
        refreshRowPointers();
    }

    CArrayGeneric& operator= (const CArrayGeneric& other)
    {
        if (this != &other)
        {
            storage = other.storage;
            numRows = other.numRows;
            numColumns = other.numColumns;
            defaultValue = other.defaultValue;
            refreshRowPointers();
        }
        return *this;
    }

    virtual ~CArrayGeneric() = default;

    virtual void setSize (int rows, int columns)
    {
        rows = std::max (0, rows);
        columns = std::max (0, columns);

        if (storage.empty() || (int) storage.size() < rows || (int) storage.front().size() < columns)
            rebuild (std::max (rows, (int) storage.size()), 2 * columns);

        numRows = rows;
        numColumns = columns;
    }

    virtual void setEmpty()
    {
        numRows = 0;
        numColumns = 0;
    }

    virtual void copyFrom (const CArrayGeneric& other)
    {
        if (&other == this)
            return;

        setSize (other.numRows, other.numColumns);
        for (int r = 0; r < numRows; ++r)
            std::copy (other.rowPointers[(size_t) r], other.rowPointers[(size_t) r] + numColumns, rowPointers[(size_t) r]);
    }

    virtual void resetToDefault() { fill (defaultValue); }

    virtual void fill (const T& value)
    {
        for (int r = 0; r < numRows; ++r)
            std::fill (rowPointers[(size_t) r], rowPointers[(size_t) r] + numColumns, value);
    }

    int getNumRows() const noexcept { return numRows; }
    int getNumColumns() const noexcept { return numColumns; }
    int getStorageRows() const noexcept { return (int) storage.size(); }
    int getStorageColumns() const noexcept { return storage.empty() ? 0 : (int) storage.front().size(); }
    const T& getDefaultValue() const noexcept { return defaultValue; }

    // Row access reaches the whole row storage, not only the logical columns.
    T* getRow (int row) noexcept { return rowPointers[(size_t) row]; }
    const T* getRow (int row) const noexcept { return rowPointers[(size_t) row]; }
    T* operator[] (int row) noexcept { return getRow (row); }
    const T* operator[] (int row) const noexcept { return getRow (row); }

    // Two-channel loaders: size 2 x n, then both rows converted to double.
    template <typename Sample>
    void setFromStereo (const Sample* left, const Sample* right, int n) requires std::is_same_v<T, double>
    {
        setSize (2, n);
        std::copy (left, left + n, rowPointers[0]);
        std::copy (right, right + n, rowPointers[1]);
    }

    // Mode 0: mean of both rows; 1: keep row 0; 2: row 1. Only a two-row spectrum is reduced.
    void reduceToChannel (int mode) requires std::is_same_v<T, SComplex>
    {
        if (numRows != 2)
            return;

        T* a = rowPointers[0];
        const T* b = rowPointers[1];
        if (mode == 0)
        {
            for (int j = 0; j < numColumns; ++j)
                a[j] = { (a[j].re + b[j].re) * 0.5, (a[j].im + b[j].im) * 0.5 };
        }
        else if (mode == 2)
        {
            std::copy (b, b + numColumns, a);
        }
        numRows = 1;
    }

private:
    void rebuild (int rows, int columns)
    {
        // Each row made on its own: a zeroed row copied from another would be written whole.
        storage.clear();
        storage.reserve ((size_t) rows);
        for (int r = 0; r < rows; ++r)
            storage.emplace_back ((size_t) columns, defaultValue);
        refreshRowPointers();
    }

    void refreshRowPointers()
    {
        rowPointers.resize (storage.size());
        for (size_t r = 0; r < storage.size(); ++r)
            rowPointers[r] = storage[r].data();
    }

    // Plain records come zeroed from the system, so storage sized for the largest case is
    // resident only as far as it is used (when the default value is all zero bytes).
    using Row = std::conditional_t<std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                                   korvix::ZeroedStorage<T>, std::vector<T>>;
    std::vector<Row> storage;
    std::vector<T*> rowPointers;
    int numRows = 0;
    int numColumns = 0;
    T defaultValue;
};

} // namespace zanalysis
