#pragma once
// Stage storage of everything advanced in time (cable states, rigid bodies).
//
// For each of its S stage blocks an object holds m_size (N) unknowns and N time
// derivatives: stage i occupies entries i*N .. i*N + N-1 of m_qStore and of
// m_qDotStore, and m_q[i], m_qDot[i] point at those entries. The capacity per
// stage (store length / S) may exceed N; changing N with update() moves no data.
//
// Every object carries the stage indices of its instance: evaluations read
// m_q[m_k] and write m_qDot[m_kDot]; the time scheme sets them on all staged
// objects of its system at once (timeStepScheme::setStage). m_Nstages is the
// count the instance's time scheme asks for; the owner sets it before the
// object is first sized (init or setContainerSize), which fixes the count S
// for the object's stores and pointer tables for good. Any use of a stage
// index or size beyond them is a fatal error. Nothing here is shared between
// objects, so instances may run on threads of their own.

#include <vector>

class tarvoObject {
public:
    tarvoObject();
    /// As the default, then init(n).
    explicit tarvoObject(int n);
    /// Copies the stores and points the stage tables at the copy's own stores.
    tarvoObject(const tarvoObject& other);
    tarvoObject& operator=(const tarvoObject& other);
    virtual ~tarvoObject();

    /// N = n; both stores become n*S zeros; stage pointers with stride n.
    void init(int n);
    /// N = n; stage pointers recomputed with stride n (nothing moved or cleared).
    /// Fatal when n*S exceeds the store.
    void update(int n);
    /// Capacity per stage c: stores resized to c*S (leading values kept, new zeros),
    /// then update(m_size).
    void setContainerSize(int c);
    /// End of step: stage m_k copied into stage 0 when m_k != 0; m_k = m_kDot = 0.
    void reset();

    /// m_savedState = the N unknowns of stage m_k.
    virtual void saveState();
    /// N = saved length, then the saved unknowns into stage m_k.
    virtual void loadState();

    /// Number of stage blocks of this object (0 before it is first sized).
    int stageCount() const { return m_stages; }
    /// Capacity per stage: store length / stageCount().
    int capacity() const;

    int m_Nstages;
    int m_k;
    int m_kDot;

    int m_size;
    std::vector<double> m_qStore;
    std::vector<double> m_qDotStore;
    std::vector<double*> m_q;
    std::vector<double*> m_qDot;
    double m_timeScale;
    std::vector<double> m_savedState;

private:
    void fixStageCount();
    void checkStage(int k, const char* operation) const;

    int m_stages;
};
