CREATE INDEX HRX.DEPT_LOCATION_IX
ON HRX.DEPARTMENTS
(LOCATION_ID)
/
CREATE INDEX HRX.EMP_DEPARTMENT_IX
ON HRX.EMPLOYEES
(DEPARTMENT_ID)
/
CREATE INDEX HRX.EMP_JOB_IX
ON HRX.EMPLOYEES
(JOB_ID)
/
CREATE INDEX HRX.EMP_MANAGER_IX
ON HRX.EMPLOYEES
(MANAGER_ID)
/
CREATE INDEX HRX.EMP_NAME_IX
ON HRX.EMPLOYEES
(LAST_NAME, FIRST_NAME)
/
CREATE INDEX HRX.JHIST_DEPARTMENT_IX
ON HRX.JOB_HISTORY
(DEPARTMENT_ID)
/
CREATE INDEX HRX.JHIST_EMPLOYEE_IX
ON HRX.JOB_HISTORY
(EMPLOYEE_ID)
/
CREATE INDEX HRX.JHIST_JOB_IX
ON HRX.JOB_HISTORY
(JOB_ID)
/
CREATE INDEX HRX.LOC_CITY_IX
ON HRX.LOCATIONS
(CITY)
/
CREATE INDEX HRX.LOC_COUNTRY_IX
ON HRX.LOCATIONS
(COUNTRY_ID)
/
CREATE INDEX HRX.LOC_STATE_PROVINCE_IX
ON HRX.LOCATIONS
(STATE_PROVINCE)
/
CREATE OR REPLACE PROCEDURE HRX.add_job_history
  (  p_emp_id          job_history.employee_id%type
   , p_start_date      job_history.start_date%type
   , p_end_date        job_history.end_date%type
   , p_job_id          job_history.job_id%type
   , p_department_id   job_history.department_id%type 
   )
IS
BEGIN
  INSERT INTO job_history (employee_id, start_date, end_date, 
                           job_id, department_id)
    VALUES(p_emp_id, p_start_date, p_end_date, p_job_id, p_department_id);
END add_job_history;
/
CREATE OR REPLACE PROCEDURE HRX.secure_dml
IS
BEGIN
  IF TO_CHAR (SYSDATE, 'HH24:MI') NOT BETWEEN '08:00' AND '18:00'
        OR TO_CHAR (SYSDATE, 'DY') IN ('SAT', 'SUN') THEN
	RAISE_APPLICATION_ERROR (-20205, 
		'You may only make changes during normal office hours');
  END IF;
END secure_dml;
/
CREATE SEQUENCE HRX.DEPARTMENTS_SEQ
INCREMENT BY 10
START WITH 280
MAXVALUE 9990
NOMINVALUE
NOCYCLE 
NOCACHE
NOORDER 
/
CREATE SEQUENCE HRX.EMPLOYEES_SEQ
INCREMENT BY 1
START WITH 207
NOMAXVALUE
NOMINVALUE
NOCYCLE 
NOCACHE
NOORDER 
/
CREATE SEQUENCE HRX.LOCATIONS_SEQ
INCREMENT BY 100
START WITH 3300
MAXVALUE 9900
NOMINVALUE
NOCYCLE 
NOCACHE
NOORDER 
/
CREATE TABLE HRX.COUNTRIES
(
    COUNTRY_ID                     CHAR(2),
    COUNTRY_NAME                   VARCHAR2(60),
    REGION_ID                      NUMBER,
    CONSTRAINT COUNTRY_C_ID_PK PRIMARY KEY (COUNTRY_ID) USING INDEX,
    CONSTRAINT COUNTRY_ID_NN CHECK ("COUNTRY_ID" IS NOT NULL),
    CONSTRAINT COUNTR_REG_FK FOREIGN KEY (REGION_ID) REFERENCES REGIONS (REGION_ID)
)
ORGANIZATION INDEX
/
COMMENT ON TABLE HRX.COUNTRIES IS 'country table. References with locations table.'
/
COMMENT ON COLUMN HRX.COUNTRIES.COUNTRY_ID IS 'Primary key of countries table.'
/
COMMENT ON COLUMN HRX.COUNTRIES.COUNTRY_NAME IS 'Country name'
/
COMMENT ON COLUMN HRX.COUNTRIES.REGION_ID IS 'Region ID for the country. Foreign key to region_id column in the departments table.'
/
CREATE TABLE HRX.DEPARTMENTS
(
    DEPARTMENT_ID                  NUMBER(4,0),
    DEPARTMENT_NAME                VARCHAR2(30),
    MANAGER_ID                     NUMBER(6,0),
    LOCATION_ID                    NUMBER(4,0),
    CONSTRAINT DEPT_ID_PK PRIMARY KEY (DEPARTMENT_ID) USING INDEX,
    CONSTRAINT DEPT_LOC_FK FOREIGN KEY (LOCATION_ID) REFERENCES LOCATIONS (LOCATION_ID),
    CONSTRAINT DEPT_MGR_FK FOREIGN KEY (MANAGER_ID) REFERENCES EMPLOYEES (EMPLOYEE_ID),
    CONSTRAINT DEPT_NAME_NN CHECK ("DEPARTMENT_NAME" IS NOT NULL)
)
/
COMMENT ON TABLE HRX.DEPARTMENTS IS 'Departments table that shows details of departments where employees 
work. references with locations, employees, and job_history tables.'
/
COMMENT ON COLUMN HRX.DEPARTMENTS.DEPARTMENT_ID IS 'Primary key column of departments table.'
/
COMMENT ON COLUMN HRX.DEPARTMENTS.DEPARTMENT_NAME IS 'A not null column that shows name of a department. Administration, 
Marketing, Purchasing, Human Resources, Shipping, IT, Executive, Public 
Relations, Sales, Finance, and Accounting. '
/
COMMENT ON COLUMN HRX.DEPARTMENTS.MANAGER_ID IS 'Manager_id of a department. Foreign key to employee_id column of employees table. The manager_id column of the employee table references this column.'
/
COMMENT ON COLUMN HRX.DEPARTMENTS.LOCATION_ID IS 'Location id where a department is located. Foreign key to location_id column of locations table.'
/
CREATE TABLE HRX.EMPLOYEES
(
    EMPLOYEE_ID                    NUMBER(6,0),
    FIRST_NAME                     VARCHAR2(20),
    LAST_NAME                      VARCHAR2(25),
    EMAIL                          VARCHAR2(25),
    PHONE_NUMBER                   VARCHAR2(20),
    HIRE_DATE                      DATE,
    JOB_ID                         VARCHAR2(10),
    SALARY                         NUMBER(8,2),
    COMMISSION_PCT                 NUMBER(2,2),
    MANAGER_ID                     NUMBER(6,0),
    DEPARTMENT_ID                  NUMBER(4,0),
    CONSTRAINT EMP_DEPT_FK FOREIGN KEY (DEPARTMENT_ID) REFERENCES DEPARTMENTS (DEPARTMENT_ID),
    CONSTRAINT EMP_EMAIL_NN CHECK ("EMAIL" IS NOT NULL),
    CONSTRAINT EMP_EMAIL_UK UNIQUE (EMAIL) USING INDEX,
    CONSTRAINT EMP_EMP_ID_PK PRIMARY KEY (EMPLOYEE_ID) USING INDEX,
    CONSTRAINT EMP_HIRE_DATE_NN CHECK ("HIRE_DATE" IS NOT NULL),
    CONSTRAINT EMP_JOB_FK FOREIGN KEY (JOB_ID) REFERENCES JOBS (JOB_ID),
    CONSTRAINT EMP_JOB_NN CHECK ("JOB_ID" IS NOT NULL),
    CONSTRAINT EMP_LAST_NAME_NN CHECK ("LAST_NAME" IS NOT NULL),
    CONSTRAINT EMP_MANAGER_FK FOREIGN KEY (MANAGER_ID) REFERENCES EMPLOYEES (EMPLOYEE_ID),
    CONSTRAINT EMP_SALARY_MIN CHECK (salary > 0)
)
/
COMMENT ON TABLE HRX.EMPLOYEES IS 'employees table. References with departments,
jobs, job_history tables. Contains a self reference.'
/
COMMENT ON COLUMN HRX.EMPLOYEES.EMPLOYEE_ID IS 'Primary key of employees table.'
/
COMMENT ON COLUMN HRX.EMPLOYEES.FIRST_NAME IS 'First name of the employee. A not null column.'
/
COMMENT ON COLUMN HRX.EMPLOYEES.LAST_NAME IS 'Last name of the employee. A not null column.'
/
COMMENT ON COLUMN HRX.EMPLOYEES.EMAIL IS 'Email id of the employee'
/
COMMENT ON COLUMN HRX.EMPLOYEES.PHONE_NUMBER IS 'Phone number of the employee; includes country code and area code'
/
COMMENT ON COLUMN HRX.EMPLOYEES.HIRE_DATE IS 'Date when the employee started on this job. A not null column.'
/
COMMENT ON COLUMN HRX.EMPLOYEES.JOB_ID IS 'Current job of the employee; foreign key to job_id column of the 
jobs table. A not null column.'
/
COMMENT ON COLUMN HRX.EMPLOYEES.SALARY IS 'Monthly salary of the employee. Must be greater 
than zero (enforced by constraint emp_salary_min)'
/
COMMENT ON COLUMN HRX.EMPLOYEES.COMMISSION_PCT IS 'Commission percentage of the employee; Only employees in sales 
department eligible for commission percentage'
/
COMMENT ON COLUMN HRX.EMPLOYEES.MANAGER_ID IS 'Manager id of the employee; has same domain as manager_id in 
departments table. Foreign key to employee_id column of employees table. 
(useful for reflexive joins and CONNECT BY query)'
/
COMMENT ON COLUMN HRX.EMPLOYEES.DEPARTMENT_ID IS 'Department id where employee works; foreign key to department_id 
column of the departments table'
/
CREATE TABLE HRX.JOBS
(
    JOB_ID                         VARCHAR2(10),
    JOB_TITLE                      VARCHAR2(35),
    MIN_SALARY                     NUMBER(6,0),
    MAX_SALARY                     NUMBER(6,0),
    CONSTRAINT JOB_ID_PK PRIMARY KEY (JOB_ID) USING INDEX,
    CONSTRAINT JOB_TITLE_NN CHECK ("JOB_TITLE" IS NOT NULL)
)
/
COMMENT ON TABLE HRX.JOBS IS 'jobs table with job titles and salary ranges.
References with employees and job_history table.'
/
COMMENT ON COLUMN HRX.JOBS.JOB_ID IS 'Primary key of jobs table.'
/
COMMENT ON COLUMN HRX.JOBS.JOB_TITLE IS 'A not null column that shows job title, e.g. AD_VP, FI_ACCOUNTANT'
/
COMMENT ON COLUMN HRX.JOBS.MIN_SALARY IS 'Minimum salary for a job title.'
/
COMMENT ON COLUMN HRX.JOBS.MAX_SALARY IS 'Maximum salary for a job title'
/
CREATE TABLE HRX.JOB_HISTORY
(
    EMPLOYEE_ID                    NUMBER(6,0),
    START_DATE                     DATE,
    END_DATE                       DATE,
    JOB_ID                         VARCHAR2(10),
    DEPARTMENT_ID                  NUMBER(4,0),
    CONSTRAINT JHIST_DATE_INTERVAL CHECK (end_date > start_date),
    CONSTRAINT JHIST_DEPT_FK FOREIGN KEY (DEPARTMENT_ID) REFERENCES DEPARTMENTS (DEPARTMENT_ID),
    CONSTRAINT JHIST_EMPLOYEE_NN CHECK ("EMPLOYEE_ID" IS NOT NULL),
    CONSTRAINT JHIST_EMP_FK FOREIGN KEY (EMPLOYEE_ID) REFERENCES EMPLOYEES (EMPLOYEE_ID),
    CONSTRAINT JHIST_EMP_ID_ST_DATE_PK PRIMARY KEY (EMPLOYEE_ID, START_DATE) USING INDEX,
    CONSTRAINT JHIST_END_DATE_NN CHECK ("END_DATE" IS NOT NULL),
    CONSTRAINT JHIST_JOB_FK FOREIGN KEY (JOB_ID) REFERENCES JOBS (JOB_ID),
    CONSTRAINT JHIST_JOB_NN CHECK ("JOB_ID" IS NOT NULL),
    CONSTRAINT JHIST_START_DATE_NN CHECK ("START_DATE" IS NOT NULL)
)
/
COMMENT ON TABLE HRX.JOB_HISTORY IS 'Table that stores job history of the employees. If an employee 
changes departments within the job or changes jobs within the department, 
new rows get inserted into this table with old job information of the 
employee. Contains a complex primary key: employee_id+start_date.
References with jobs, employees, and departments tables.'
/
COMMENT ON COLUMN HRX.JOB_HISTORY.EMPLOYEE_ID IS 'A not null column in the complex primary key employee_id+start_date. 
Foreign key to employee_id column of the employee table'
/
COMMENT ON COLUMN HRX.JOB_HISTORY.START_DATE IS 'A not null column in the complex primary key employee_id+start_date. 
Must be less than the end_date of the job_history table. (enforced by 
constraint jhist_date_interval)'
/
COMMENT ON COLUMN HRX.JOB_HISTORY.END_DATE IS 'Last day of the employee in this job role. A not null column. Must be 
greater than the start_date of the job_history table. 
(enforced by constraint jhist_date_interval)'
/
COMMENT ON COLUMN HRX.JOB_HISTORY.JOB_ID IS 'Job role in which the employee worked in the past; foreign key to 
job_id column in the jobs table. A not null column.'
/
COMMENT ON COLUMN HRX.JOB_HISTORY.DEPARTMENT_ID IS 'Department id in which the employee worked in the past; foreign key to department_id column in the departments table'
/
CREATE TABLE HRX.LOCATIONS
(
    LOCATION_ID                    NUMBER(4,0),
    STREET_ADDRESS                 VARCHAR2(40),
    POSTAL_CODE                    VARCHAR2(12),
    CITY                           VARCHAR2(30),
    STATE_PROVINCE                 VARCHAR2(25),
    COUNTRY_ID                     CHAR(2),
    CONSTRAINT LOC_CITY_NN CHECK ("CITY" IS NOT NULL),
    CONSTRAINT LOC_C_ID_FK FOREIGN KEY (COUNTRY_ID) REFERENCES COUNTRIES (COUNTRY_ID),
    CONSTRAINT LOC_ID_PK PRIMARY KEY (LOCATION_ID) USING INDEX
)
/
COMMENT ON TABLE HRX.LOCATIONS IS 'Locations table that contains specific address of a specific office,
warehouse, and/or production site of a company. Does not store addresses /
locations of customers. references with the departments and countries tables. '
/
COMMENT ON COLUMN HRX.LOCATIONS.LOCATION_ID IS 'Primary key of locations table'
/
COMMENT ON COLUMN HRX.LOCATIONS.STREET_ADDRESS IS 'Street address of an office, warehouse, or production site of a company.
Contains building number and street name'
/
COMMENT ON COLUMN HRX.LOCATIONS.POSTAL_CODE IS 'Postal code of the location of an office, warehouse, or production site 
of a company. '
/
COMMENT ON COLUMN HRX.LOCATIONS.CITY IS 'A not null column that shows city where an office, warehouse, or 
production site of a company is located. '
/
COMMENT ON COLUMN HRX.LOCATIONS.STATE_PROVINCE IS 'State or Province where an office, warehouse, or production site of a 
company is located.'
/
COMMENT ON COLUMN HRX.LOCATIONS.COUNTRY_ID IS 'Country where an office, warehouse, or production site of a company is
located. Foreign key to country_id column of the countries table.'
/
CREATE TABLE HRX.REGIONS
(
    REGION_ID                      NUMBER,
    REGION_NAME                    VARCHAR2(25),
    CONSTRAINT REGION_ID_NN CHECK ("REGION_ID" IS NOT NULL),
    CONSTRAINT REG_ID_PK PRIMARY KEY (REGION_ID) USING INDEX
)
/
COMMENT ON TABLE HRX.REGIONS IS 'Regions table that contains region numbers and names. references with the Countries table.'
/
COMMENT ON COLUMN HRX.REGIONS.REGION_ID IS 'Primary key of regions table.'
/
COMMENT ON COLUMN HRX.REGIONS.REGION_NAME IS 'Names of regions. Locations are in the countries of these regions.'
/
CREATE OR REPLACE TRIGGER HRX.SECURE_EMPLOYEES
BEFORE INSERT OR DELETE OR UPDATE 
ON HRX.EMPLOYEES
REFERENCING OLD AS OLD NEW AS NEW
BEGIN
  secure_dml;
END secure_employees;
/
CREATE OR REPLACE TRIGGER HRX.UPDATE_JOB_HISTORY
AFTER UPDATE OF JOB_ID,DEPARTMENT_ID
ON HRX.EMPLOYEES
REFERENCING OLD AS OLD NEW AS NEW
FOR EACH ROW 
BEGIN
  add_job_history(:old.employee_id, :old.hire_date, sysdate, 
                  :old.job_id, :old.department_id);
END;
/
CREATE OR REPLACE FORCE VIEW HRX.EMP_DETAILS_VIEW AS
SELECT
  e.employee_id, 
  e.job_id, 
  e.manager_id, 
  e.department_id,
  d.location_id,
  l.country_id,
  e.first_name,
  e.last_name,
  e.salary,
  e.commission_pct,
  d.department_name,
  j.job_title,
  l.city,
  l.state_province,
  c.country_name,
  r.region_name
FROM
  employees e,
  departments d,
  jobs j,
  locations l,
  countries c,
  regions r
WHERE e.department_id = d.department_id
  AND d.location_id = l.location_id
  AND l.country_id = c.country_id
  AND c.region_id = r.region_id
  AND j.job_id = e.job_id
/
ALTER TABLE HRX.COUNTRIES ADD CONSTRAINT COUNTRY_C_ID_PK
PRIMARY KEY (COUNTRY_ID)
/
ALTER TABLE HRX.COUNTRIES ADD CONSTRAINT COUNTRY_ID_NN
CHECK ("COUNTRY_ID" IS NOT NULL)
/
ALTER TABLE HRX.COUNTRIES ADD CONSTRAINT COUNTR_REG_FK
FOREIGN KEY (REGION_ID) REFERENCES HRX.REGIONS(REGION_ID)
/
ALTER TABLE HRX.DEPARTMENTS ADD CONSTRAINT DEPT_ID_PK
PRIMARY KEY (DEPARTMENT_ID)
/
ALTER TABLE HRX.DEPARTMENTS ADD CONSTRAINT DEPT_LOC_FK
FOREIGN KEY (LOCATION_ID) REFERENCES HRX.LOCATIONS(LOCATION_ID)
/
ALTER TABLE HRX.DEPARTMENTS ADD CONSTRAINT DEPT_MGR_FK
FOREIGN KEY (MANAGER_ID) REFERENCES HRX.EMPLOYEES(EMPLOYEE_ID)
/
ALTER TABLE HRX.DEPARTMENTS ADD CONSTRAINT DEPT_NAME_NN
CHECK ("DEPARTMENT_NAME" IS NOT NULL)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_DEPT_FK
FOREIGN KEY (DEPARTMENT_ID) REFERENCES HRX.DEPARTMENTS(DEPARTMENT_ID)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_EMAIL_NN
CHECK ("EMAIL" IS NOT NULL)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_EMAIL_UK
UNIQUE (EMAIL)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_EMP_ID_PK
PRIMARY KEY (EMPLOYEE_ID)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_HIRE_DATE_NN
CHECK ("HIRE_DATE" IS NOT NULL)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_JOB_FK
FOREIGN KEY (JOB_ID) REFERENCES HRX.JOBS(JOB_ID)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_JOB_NN
CHECK ("JOB_ID" IS NOT NULL)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_LAST_NAME_NN
CHECK ("LAST_NAME" IS NOT NULL)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_MANAGER_FK
FOREIGN KEY (MANAGER_ID) REFERENCES HRX.EMPLOYEES(EMPLOYEE_ID)
/
ALTER TABLE HRX.EMPLOYEES ADD CONSTRAINT EMP_SALARY_MIN
CHECK (salary > 0)
/
ALTER TABLE HRX.JOBS ADD CONSTRAINT JOB_ID_PK
PRIMARY KEY (JOB_ID)
/
ALTER TABLE HRX.JOBS ADD CONSTRAINT JOB_TITLE_NN
CHECK ("JOB_TITLE" IS NOT NULL)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_DATE_INTERVAL
CHECK (end_date > start_date)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_DEPT_FK
FOREIGN KEY (DEPARTMENT_ID) REFERENCES HRX.DEPARTMENTS(DEPARTMENT_ID)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_EMPLOYEE_NN
CHECK ("EMPLOYEE_ID" IS NOT NULL)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_EMP_FK
FOREIGN KEY (EMPLOYEE_ID) REFERENCES HRX.EMPLOYEES(EMPLOYEE_ID)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_EMP_ID_ST_DATE_PK
PRIMARY KEY (EMPLOYEE_ID, START_DATE)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_END_DATE_NN
CHECK ("END_DATE" IS NOT NULL)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_JOB_FK
FOREIGN KEY (JOB_ID) REFERENCES HRX.JOBS(JOB_ID)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_JOB_NN
CHECK ("JOB_ID" IS NOT NULL)
/
ALTER TABLE HRX.JOB_HISTORY ADD CONSTRAINT JHIST_START_DATE_NN
CHECK ("START_DATE" IS NOT NULL)
/
ALTER TABLE HRX.LOCATIONS ADD CONSTRAINT LOC_CITY_NN
CHECK ("CITY" IS NOT NULL)
/
ALTER TABLE HRX.LOCATIONS ADD CONSTRAINT LOC_C_ID_FK
FOREIGN KEY (COUNTRY_ID) REFERENCES HRX.COUNTRIES(COUNTRY_ID)
/
ALTER TABLE HRX.LOCATIONS ADD CONSTRAINT LOC_ID_PK
PRIMARY KEY (LOCATION_ID)
/
ALTER TABLE HRX.REGIONS ADD CONSTRAINT REGION_ID_NN
CHECK ("REGION_ID" IS NOT NULL)
/
ALTER TABLE HRX.REGIONS ADD CONSTRAINT REG_ID_PK
PRIMARY KEY (REGION_ID)
/
